// The recent log records on the logging page, and the remote address in the records of requests:
// the request handler in-process, the simulator as the VMS.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "integration/handler_fixture.hpp"
#include "platform/log.hpp"
#include "platform/log_ring.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// This differs from the default peer, so a record showing it must have taken the address from the
// request itself.
constexpr const char* kOtherMachine = "192.0.2.7:52000";
// The Host is the program's own, so a refusal has to rest on the other two headers. Since a Host
// is given, send adds none.
const std::vector<http::HttpHeader> kCrossSite = {
    {"Host", "127.0.0.1:8080"}, {"Origin", "http://attacker.example"}, {"Sec-Fetch-Site", "cross-site"}};

class LoggingPage : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        if (HasFatalFailure()) return;
        logInAsAdministrator("/logging-config.html");
        if (HasFatalFailure()) return;
        // This comes last because logging in writes records of its own, which would otherwise show
        // up in the tests' exact lists and oldest-record checks.
        platform::recentLogRecords().clear();
    }

    // The texts of the page's record rows, in page order.
    static std::vector<std::string> shownRecords(const std::string& html) {
        // The pattern must match the cell's markup exactly. The captured text cannot contain "<",
        // so a record written without escaping would drop out of the list and fail the comparison.
        static const std::regex kRow("<td class=\"font-monospace small text-break\">([^<]*)</td>");
        std::vector<std::string> rows;
        // A default-constructed iterator marks the end of the matches, and group 1 is the cell's
        // text without its tags.
        for (std::sregex_iterator it(html.begin(), html.end(), kRow), end; it != end; ++it) {
            rows.push_back((*it)[1].str());
        }
        return rows;
    }
    static std::vector<std::string> ringMessages() {
        std::vector<std::string> out;
        // The order is newest first, so in the tests front() is the latest record and back() the
        // oldest.
        for (const auto& record : platform::recentLogRecords().newestFirst()) out.push_back(record.line);
        return out;
    }
    static bool has(const std::string& text, const std::string& fragment) {
        return text.find(fragment) != std::string::npos;
    }
};

TEST_P(LoggingPage, ShowsTheNewestRecordsFirstAsTextFilteredByLevel) {
    // Debug level is needed here because the test expects the debug record among those shown.
    testing::LogCapture capture(platform::LogLevel::Debug);
    platform::logDebug("quiet detail");
    platform::logInfo("Server starting");
    platform::logWarn("Rule comment", {{"comment", "<script>alert(1)</script>"}});
    platform::logError("VMS unreachable", {{"err", "connection refused"}});

    auto all = send("GET", "/logging-config.html", {}, token_);
    ASSERT_EQ(all.status, 200);
    // The whole list is compared, so an extra record written before the page is built would fail
    // the test as surely as a missing one.
    EXPECT_EQ(shownRecords(all.body),
              (std::vector<std::string>{"msg=&quot;VMS unreachable&quot; err=&quot;connection refused&quot;",
                                        "msg=&quot;Rule comment&quot; comment=&lt;script&gt;alert(1)&lt;/script&gt;",
                                        "msg=&quot;Server starting&quot;", "msg=&quot;quiet detail&quot;"}));
    EXPECT_FALSE(has(all.body, "<script>alert(1)")) << "values are text, never markup";
    EXPECT_TRUE(has(all.body, "<span class=\"badge text-bg-warning\">WARN</span>"));

    auto warnings = send("GET", "/logging-config.html?level=WARN", {}, token_);
    // Of the four records only the warning and the error remain, because the filter keeps the
    // chosen level and those above it.
    EXPECT_EQ(shownRecords(warnings.body).size(), 2u);
    EXPECT_TRUE(has(warnings.body, "<option value=\"WARN\" selected>WARN and above</option>"));

    // The value decodes to <b>, which is no level. It is named in the message in escaped form, and
    // the filter is dropped instead of the page failing.
    auto unknown = send("GET", "/logging-config.html?level=%3Cb%3E", {}, token_);
    EXPECT_TRUE(has(unknown.body, "Unknown log level: &lt;b&gt;; every record is shown"));
    // A lower bound leaves room for records that the requests themselves may add.
    EXPECT_GE(shownRecords(unknown.body).size(), 4u);
    // "%zz" is not a valid percent escape, so the query cannot be decoded at all; this gets a
    // message different from that for an unknown level.
    auto unreadable = send("GET", "/logging-config.html?level=%zz", {}, token_);
    EXPECT_EQ(unreadable.status, 200);
    EXPECT_TRUE(has(unreadable.body, "The address&#39;s query could not be read; every record is shown"));
}

TEST_P(LoggingPage, AVisitorSeesNoRecordsAndClearsNothing) {
    testing::LogCapture capture(platform::LogLevel::Info);
    platform::logWarn("Login refused", {{"username", "eve"}});

    auto page = send("GET", "/logging-config.html?level=WARN");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(has(page.body, "to configure logging settings"));
    EXPECT_TRUE(shownRecords(page.body).empty());
    EXPECT_FALSE(has(page.body, "Login refused"));

    auto cleared = send("POST", "/logging-config.html", "clear_log=clear");
    EXPECT_EQ(cleared.status, 302);
    // Both a refused and a successful clearing answer 302, so the target tells them apart: the
    // status page here, the logging page for the administrator.
    EXPECT_EQ(cleared.header("Location"), "/status.html");
    // SetUp emptied the ring, so this warning is the oldest record and would be gone had the
    // clearing gone through.
    EXPECT_TRUE(has(ringMessages().back(), "msg=\"Login refused\"")) << "nothing was cleared";
}

TEST_P(LoggingPage, TheAdministratorClearsTheRecordsButNoOtherSiteDoes) {
    testing::LogCapture capture(platform::LogLevel::Info);
    platform::logWarn("Kept record");

    // The token is valid, so the login alone must not be enough for a request that comes from
    // another site.
    auto forged = send("POST", "/logging-config.html", "clear_log=clear", token_, kLoopbackPeer, kCrossSite);
    EXPECT_EQ(forged.status, 403);
    auto messages = ringMessages();
    ASSERT_FALSE(messages.empty());
    // The oldest record has survived, and the newest one is the refusal itself, with its origin
    // and peer.
    EXPECT_TRUE(has(messages.back(), "msg=\"Kept record\""));
    EXPECT_TRUE(has(messages.front(),
                    "msg=\"Cross-site request refused\" method=POST "
                    "requestURI=/logging-config.html origin=http://attacker.example "
                    "secFetchSite=cross-site remote=127.0.0.1:41000"))
        << messages.front();

    // Body and token are the same as before; only the cross-site headers are missing, and this
    // time the clearing succeeds.
    auto cleared = send("POST", "/logging-config.html", "clear_log=clear", token_);
    EXPECT_EQ(cleared.status, 302);
    EXPECT_EQ(cleared.header("Location"), "/logging-config.html");
    messages = ringMessages();
    // The record of the clearing has to be written after the ring is emptied, or it would be wiped
    // along with the rest.
    ASSERT_EQ(messages.size(), 1u) << "only the record of the clearing is left";
    EXPECT_TRUE(has(messages[0], "level=INFO msg=\"Recent log records cleared\" remote=127.0.0.1:41000"))
        << messages[0];
}

TEST_P(LoggingPage, RecordsOfARequestNameItsRemoteAddress) {
    testing::LogCapture capture(platform::LogLevel::Info);

    auto refused = send("POST", "/login.html", "username=eve&password=wrong", {}, kOtherMachine);
    // The status is 302 for a wrong and for a right password alike, so the log records below are
    // what distinguish the two.
    EXPECT_EQ(refused.status, 302);
    auto accepted = send("POST", "/login.html", "username=" + sim_->adminName() + "&password=" + sim_->adminPassword(),
                         {}, kOtherMachine);
    EXPECT_EQ(accepted.status, 302);
    // The answer is ignored; the request is sent without a cookie only to produce the record of an
    // unauthenticated user.
    send("GET", "/login.html", {}, {}, kOtherMachine);

    // With the time removed, complete records can be compared for equality, which also fixes the
    // order of their fields and that nothing follows the address.
    const auto lines = capture.linesWithoutTime();
    auto logged = [&](const std::string& record) {
        return std::find(lines.begin(), lines.end(), record) != lines.end();
    };
    EXPECT_TRUE(logged("level=WARN msg=\"Login refused\" username=eve remote=192.0.2.7:52000")) << capture.text();
    EXPECT_TRUE(logged("level=INFO msg=\"User logged in\" username=" + sim_->adminName() + " remote=192.0.2.7:52000"))
        << capture.text();
    EXPECT_TRUE(logged("level=INFO msg=\"User is not authenticated\" remote=192.0.2.7:52000")) << capture.text();
    // "wrong" is the refused password, so no other captured record may contain that word.
    EXPECT_FALSE(capture.contains("wrong")) << "no password reaches the log";
    EXPECT_FALSE(capture.contains(sim_->adminPassword()));
}

INSTANTIATE_TEST_SUITE_P(Versions, LoggingPage, ::testing::Values("6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
