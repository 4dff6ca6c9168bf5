// Every fault, switched on and off through the C++ calls and through the control API.
#include <gtest/gtest.h>

#include <functional>

#include "sim_harness.hpp"
#include "support/process.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

using namespace std::chrono_literals;

// What a client meets while a fault is on.
struct FaultCase {
    // Shown in the failure trace, so a failed check inside the shared loop names its fault.
    const char* name;
    Json controlOn;  // body for POST /control/faults
    Json controlOff;
    std::function<void(VmsSimulator&, bool)> set;  // the same through the C++ API
    // Receives the replies to one login and one read, made in that order, and the time both took
    // together.
    std::function<void(const TlsReply& login, const TlsReply& read, std::chrono::milliseconds took)> check;
};

// The cases run one after another on the same simulator, so each "off" value must undo its "on"
// value completely, or the fault would leak into the next case. The JSON bodies and the C++ setter
// of a case must describe the same switch, because one checker judges both.
std::vector<FaultCase> faultCases() {
    return {
        {"down",
         {{"down", true}},
         {{"down", false}},
         [](VmsSimulator& s, bool on) { s.setDown(on); },
         [](const TlsReply& login, const TlsReply& read, auto) {
             // Refused means the connection itself failed. That sets this fault apart from a
             // stall, where the client runs into its time limit.
             EXPECT_EQ(login.error, "connection refused");
             EXPECT_EQ(read.error, "connection refused");
         }},
        {"stall",
         {{"stall", true}},
         {{"stall", false}},
         [](VmsSimulator& s, bool on) { s.setStall(on); },
         [](const TlsReply& login, const TlsReply& read, auto) {
             // No answer arrives, so each request ends at the 1500 ms limit that the test passes
             // in.
             EXPECT_EQ(login.error, "timeout");
             EXPECT_EQ(read.error, "timeout");
         }},
        {"slow",
         {{"delayMs", 300}},
         {{"delayMs", 0}},
         [](VmsSimulator& s, bool on) { s.setDelay(on ? 300ms : 0ms); },
         [](const TlsReply& login, const TlsReply& read, std::chrono::milliseconds took) {
             EXPECT_EQ(login.status, 200);
             EXPECT_EQ(read.status, 200);
             // The two requests run in sequence and each is delayed by 300 ms, so together they
             // take at least 600 ms.
             EXPECT_GE(took, 600ms);
         }},
        {"garbage",
         {{"garbage", true}},
         {{"garbage", false}},
         [](VmsSimulator& s, bool on) { s.setGarbage(on); },
         [](const TlsReply& login, const TlsReply& read, auto) {
             EXPECT_EQ(login.status, 200);
             EXPECT_EQ(read.status, 200);
             // The status stays 200, so a client can notice this fault only by failing to parse
             // the body.
             EXPECT_TRUE(Json::parse(read.body, nullptr, false).is_discarded()) << read.body;
         }},
        {"status500",
         {{"status500", true}},
         {{"status500", false}},
         [](VmsSimulator& s, bool on) { s.setStatus500(on); },
         [](const TlsReply& login, const TlsReply& read, auto) {
             EXPECT_EQ(login.status, 500);
             EXPECT_EQ(read.status, 500);
         }},
        {"unauthorized",
         {{"unauthorized", true}},
         {{"unauthorized", false}},
         [](VmsSimulator& s, bool on) { s.setUnauthorized(on); },
         [](const TlsReply& login, const TlsReply& read, auto) {
             // The login carries the right password and the read carries a token that worked
             // before, so the 401 comes from the fault and not from the credentials.
             EXPECT_EQ(login.status, 401);
             EXPECT_EQ(read.status, 401);
         }},
    };
}

// ASSERT needs a function that returns void, and it leaves only this function. After a failure
// here the calling test still goes on.
void switchThroughControl(VmsSimulator& sim, const Json& body) {
    auto reply = test::httpRequest(sim.controlPort(), "POST", "/control/faults", body.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
}

// The parameter is false for the C++ calls and true for the control API, so each TEST_P below runs
// once for each.
class FaultTest : public ::testing::TestWithParam<bool /* through the control API */> {};

TEST_P(FaultTest, EachFaultActsAndClears) {
    bool viaControl = GetParam();
    SimOptions options = optionsFor("6.2.0");
    options.controlPort = 0;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    // The token is fetched before any fault is on and is reused in every case, since a login
    // during a fault may fail.
    std::string token = h.login("v4");
    std::string login = SimHarness::credentials("admin", h.sim.adminPassword());

    for (const auto& c : faultCases()) {
        SCOPED_TRACE(c.name);
        if (viaControl) {
            switchThroughControl(h.sim, c.controlOn);
        } else {
            c.set(h.sim, true);
        }
        // The clock starts after the switch, so the time taken to set the fault is not counted.
        auto started = std::chrono::steady_clock::now();
        // The 1500 ms limit applies to each request. It leaves ample room for the 300 ms delay,
        // and a stalled case costs about 3 seconds in all.
        auto loginReply = httpsRequest(h.sim.port(), "POST", "/rest/v4/login/sessions", login, {}, 1500ms);
        auto readReply = httpsRequest(h.sim.port(), "GET", "/rest/v4/events/rules", {},
                                      {{"Authorization", "Bearer " + token}}, 1500ms);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        c.check(loginReply, readReply, took);

        if (viaControl) {
            switchThroughControl(h.sim, c.controlOff);
        } else {
            c.set(h.sim, false);
        }
        // The token from before the loop must still work, so clearing a fault must bring back
        // service without a new login.
        EXPECT_EQ(h.request("GET", "/rest/v4/events/rules", {}, token).status, 200) << "after clearing";
    }
    Faults clear = h.sim.faults();
    // These are the switches as the simulator reports them, checked in addition to the behaviour
    // seen in the loop.
    EXPECT_FALSE(clear.down || clear.stall || clear.garbage || clear.status500 || clear.unauthorized);
    EXPECT_EQ(clear.delay, 0ms);
}

TEST_P(FaultTest, ExpiringAllTokensForcesANewLogin) {
    bool viaControl = GetParam();
    SimOptions options = optionsFor("5.1.5");
    options.controlPort = 0;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    std::string token = h.login();
    // Proves that the token works first, so the later 401 can be put down to the expiry.
    ASSERT_EQ(h.request("GET", "/ec2/getEventRules", {}, token).status, 200);
    if (viaControl) {
        ASSERT_EQ(test::httpRequest(h.sim.controlPort(), "POST", "/control/expire-tokens").status, 200);
    } else {
        h.sim.expireAllTokens();
    }
    EXPECT_EQ(h.request("GET", "/ec2/getEventRules", {}, token).status, 401);
    // The right-hand login runs before the read and gets a fresh token, which shows that new
    // sessions are still granted.
    EXPECT_EQ(h.request("GET", "/ec2/getEventRules", {}, h.login()).status, 200);
}

// The name function turns the parameter into a readable suffix: false gives CppApi and true gives
// ControlApi.
INSTANTIATE_TEST_SUITE_P(Switches, FaultTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ControlApi" : "CppApi"; });

TEST(Faults, StalledRequestsAreRecordedAndBadSwitchesRefused) {
    SimOptions options = optionsFor("6.2.0");
    options.controlPort = 0;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    h.sim.setStall(true);
    EXPECT_EQ(httpsRequest(h.sim.port(), "GET", "/rest/v2/users", {}, {}, 300ms).error, "timeout");
    h.sim.setStall(false);
    // The request was logged even though its client got no answer and sent no token.
    ASSERT_EQ(h.sim.requests().size(), 1u);
    EXPECT_EQ(h.sim.requests()[0].target, "/rest/v2/users");

    // Four kinds of bad body: text where a boolean belongs, an unknown key, a negative delay, and
    // an array instead of an object.
    for (const char* bad : {R"({"down":"yes"})", R"({"explode":true})", R"({"delayMs":-5})", "[]"}) {
        EXPECT_EQ(test::httpRequest(h.sim.controlPort(), "POST", "/control/faults", bad).status, 400) << bad;
    }
    // The refused -5 must not have been stored.
    EXPECT_EQ(h.sim.faults().delay, 0ms);
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
