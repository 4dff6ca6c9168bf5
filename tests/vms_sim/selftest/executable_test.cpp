// The vms-sim executable: its start-up lines, its control API from another process, and a
// clean end on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>

#include "sim_harness.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

using namespace std::chrono_literals;

// Splits each line at its first "=", so a value may itself contain "=". A line without one, such
// as "ready", is skipped, and a repeated key keeps its last value. "port=7001" becomes the entry
// "port" with the value "7001".
std::map<std::string, std::string> keyValueLines(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// A status other than 200 is recorded as a failure but does not stop the caller, because EXPECT is
// used. Parsing has exceptions turned off, so a body that is not JSON comes back as a discarded
// value.
Json controlJson(int port, std::string_view method, std::string_view path, std::string_view body = {}) {
    auto reply = test::httpRequest(port, method, path, body);
    EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body;
    return Json::parse(reply.body, nullptr, false);
}

TEST(Executable, PrintsItsPortsAndIsDrivenThroughTheControlApi) {
    vyrn::testing::TempDir logs;
    test::Process process(VMS_SIM_BINARY,
                          {{"--version", "5.1.5", "--port", "0", "--seed", "demo", "--cameras", "3"}, {}, logs.path()});
    // The output is read once, right after this wait, so the key lines must already have been
    // printed when "ready" appears.
    ASSERT_TRUE(process.waitForOutput("ready\n")) << process.stderrText();
    auto printed = keyValueLines(process.stdoutText());
    // A missing key makes at() throw, and text that is not a number makes stoi() throw. Either one
    // ends the test as failed.
    std::uint16_t port = static_cast<std::uint16_t>(std::stoi(printed.at("port")));
    int control = std::stoi(printed.at("control-port"));
    EXPECT_GT(port, 0);
    EXPECT_GT(control, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check:
    // a further part must follow "5.1.5.".
    EXPECT_EQ(printed.at("version").rfind("5.1.5.", 0), 0u);
    EXPECT_EQ(printed.at("admin-user"), "admin");
    // 36 characters of UUID text plus the two braces make 38.
    EXPECT_EQ(printed.at("server-id").size(), 38u);

    Json info = controlJson(control, "GET", "/control/info");
    EXPECT_EQ(info.value("serverId", ""), printed.at("server-id"));
    EXPECT_EQ(info.value("port", 0), port);

    // A user added through the control API can log in; the login shows in the request log.
    controlJson(control, "POST", "/control/users", R"({"name":"ops","password":"ops-pw","admin":true})");
    auto login = httpsRequest(port, "POST", "/rest/v2/login/sessions", SimHarness::credentials("ops", "ops-pw"));
    ASSERT_EQ(login.status, 200) << login.body;
    std::string token = Json::parse(login.body).value("token", "");
    auto admins = httpsRequest(port, "GET", "/rest/v2/users?permissions=GlobalAdminPermission", {},
                               {{"Authorization", "Bearer " + token}});
    // The quotes are part of the search text, so a longer name that merely contains ops does not
    // match.
    EXPECT_NE(admins.body.find("\"ops\""), std::string::npos);

    Json requests = controlJson(control, "GET", "/control/requests");
    // The login and the user list are the two entries. The control calls made before this one are
    // not counted.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].value("target", ""), "/rest/v2/login/sessions");
    EXPECT_EQ(requests[1].value("target", ""), "/rest/v2/users?permissions=GlobalAdminPermission");
    EXPECT_EQ(requests[1].value("hasAuthorization", false), true);
    controlJson(control, "DELETE", "/control/requests");
    EXPECT_TRUE(controlJson(control, "GET", "/control/requests").empty());

    // Rules: the demo set, plus one added in the legacy shape this version serves.
    std::size_t demo = controlJson(control, "GET", "/control/rules").size();
    // A lower bound lets the demo set grow without changing this test.
    EXPECT_GE(demo, 3u);
    Json added = controlJson(control, "POST", "/control/rules", R"({"comment":"from a test","disabled":true})");
    auto rules = httpsRequest(port, "GET", "/ec2/getEventRules?id=" + added.value("id", ""), {},
                              {{"Authorization", "Bearer " + token}});
    EXPECT_NE(rules.body.find("from a test"), std::string::npos) << rules.body;

    // The demo site's cameras and the three synthetic ones after them.
    Json cameras = controlJson(control, "GET", "/control/devices");
    ASSERT_GT(cameras.size(), 3u);
    // The synthetic cameras are numbered from 1 in four digits, so asking for 3 ends the list at
    // 0003.
    EXPECT_EQ(cameras.back().value("name", ""), "Camera 0003");
    EXPECT_EQ(cameras.front().value("name", ""), "Gate");

    // The fault affects the main port. The control port keeps answering 200, which the read of the
    // faults below depends on.
    controlJson(control, "POST", "/control/faults", R"({"status500":true})");
    EXPECT_EQ(httpsRequest(port, "GET", "/ec2/getEventRules", {}, {{"Authorization", "Bearer " + token}}).status, 500);
    EXPECT_EQ(controlJson(control, "GET", "/control/faults").value("status500", false), true);
    // This calls httpRequest directly because controlJson would report the expected 404 as a
    // failure.
    EXPECT_EQ(test::httpRequest(control, "GET", "/control/nothing").status, 404);

    // The status500 fault is still on here, so the clean exit is checked with a fault active.
    process.signal(SIGTERM);
    EXPECT_EQ(process.waitExit(10s), 0);
}

TEST(Executable, RefusesAnUnknownVersion) {
    vyrn::testing::TempDir logs;
    test::Process process(VMS_SIM_BINARY, {{"--version", "7.0.0"}, {}, logs.path()});
    // No signal is sent: the process has to end by itself, with code 1 rather than the 0 of a
    // normal stop.
    EXPECT_EQ(process.waitExit(10s), 1);
    EXPECT_NE(process.stderrText().find("unsupported VMS version"), std::string::npos) << process.stderrText();
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
