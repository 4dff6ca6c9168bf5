// The timer half of the automation API through the request handler, with the simulator as the
// VMS: starting and retriggering timers, their soft triggers, the raw queue request and the
// "timers" callback. The engine is the test's application's own and its loop is not running here;
// the queue shows what was asked.
#include <gtest/gtest.h>

#include "automation/timer_engine.hpp"
#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "integration/handler_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// token_ comes from the login in SetUp and is passed by hand, so a send without it is a visitor's
// request. The tests read the engine's queue instead of waiting for rules to be applied.
class TimerApi : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // A fatal failure in the base SetUp ends that function alone; without this check the lines
        // below would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        db::createSetting(database(), "Port", "8181");
        logInAsAdministrator("/index.html");
    }
    automation::TimerEngine& engine() { return app().automation().timers(); }
    // Empties the queue between the cases of a test (its loop is not running, so nothing is applied).
    void drain() {
        for (int i = 0; i < 1000 && !engine().snapshot().empty(); ++i) engine().runPass();
        // The pass limit above turns a stuck queue into a failure here instead of a hang.
        // ASSERT_LT leaves drain() alone, not the calling test.
        for (auto entry : engine().snapshot()) ASSERT_LT(entry.Counter, 0) << "left in the queue";
    }
    std::vector<std::string> queue() {
        std::vector<std::string> out;
        for (const auto& e : engine().snapshot()) {
            // An entry of T1 for Day_stop with counter 5 and retrigger reads "T1:Day_stop:5:r";
            // without a timer name the text begins with the colon.
            out.push_back(e.TimerId + ":" + e.RuleID + ":" + std::to_string(e.Counter) + (e.Retrigger ? ":r" : ""));
        }
        return out;
    }
    void addTimer(const std::string& id, bool retrigger) {
        db::Timer t;
        t.TimerId = id;
        t.Sec = 5;
        t.Retrigger = retrigger;
        // Night has the start flag and Day the stop flag, so a start queues Night at 0 and
        // Day_stop at 5, the timer's seconds.
        t.RulesGroups = {{"Night", "Night", true, false}, {"Day", "Day", false, true}};
        db::createTimer(database(), t);
    }
};

TEST_P(TimerApi, PageLinksStartTimersAndMakeTheirSoftTriggers) {
    addTimer("T1", true);
    auto start = send("GET", "/api/v1/?timers&enable&id=T1", {}, token_);
    EXPECT_EQ(start.status, 302);
    EXPECT_EQ(start.header("Location"), "/timers.html");
    EXPECT_EQ(queue(), (std::vector<std::string>{"T1:Night:0:r", "T1:Day_stop:5:r"}));

    auto create = send("GET", "/api/v1/?timers&create&id=T1", {}, token_);
    EXPECT_EQ(create.status, 302);
    EXPECT_EQ(rulesWithComment("_vyrn_event_trigger_T1").size(), 1u);
    EXPECT_EQ(queue().size(), 2u) << "creating the trigger starts nothing";

    // Without a login the same links do nothing.
    drain();
    // Earlier requests are forgotten here, so the empty list below speaks for the two visitor
    // links. The redirect is the same with and without a login and proves nothing by itself.
    sim_->clearRequests();
    for (const char* target : {"/api/v1/?timers&enable&id=T1", "/api/v1/?timers&create&id=T1"}) {
        EXPECT_EQ(send("GET", target).header("Location"), "/timers.html");
    }
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(sim_->requests().empty());
}

TEST_P(TimerApi, RawQueueRequestsFromLoopbackOnly) {
    struct Case {
        std::string target;
        std::string peer;
        std::vector<http::HttpHeader> headers;
        int status;
        std::vector<std::string> queued;
    };
    // No case sends a token: the loopback peer is enough, unless the headers name another site. A
    // counter that is no number ("abc") or is left out counts as 0, and in the third case the raw
    // request is carried out although timers&enable stands in the same address.
    const std::vector<Case> cases = {
        {"/api/v1/?timer&counter=2&ruleId=Night_stop", kLoopbackPeer, {}, 200, {":Night_stop:2"}},
        {"/api/v1/?timer&counter=abc&ruleId=G1_stop&retrigger=true", kLoopbackPeer, {}, 200, {":G1_stop:0:r"}},
        {"/api/v1/?timer=1&timers&enable&id=T1&ruleId=G", kLoopbackPeer, {}, 200, {":G:0"}},
        {"/api/v1/?timer&counter=2&ruleId=Night", "192.0.2.7:5000", {}, 403, {}},
        {"/api/v1/?timer&counter=2&ruleId=Night",
         kLoopbackPeer,
         {{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}},
         403,
         {}},
    };
    for (const auto& c : cases) {
        drain();
        auto reply = send("GET", c.target, {}, {}, c.peer, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_TRUE(reply.body.empty() || reply.status == 403);
        EXPECT_EQ(queue(), c.queued) << c.target;
    }
}

TEST_P(TimerApi, TimersCallbackStartsATimerOnce) {
    addTimer("Once", false);
    testing::LogCapture log(platform::LogLevel::Debug);
    const std::string body = R"({"module":"timers","name_action":"Once"})";
    EXPECT_EQ(send("POST", "/api/v1/?callback", body).status, 200);
    EXPECT_EQ(queue(), (std::vector<std::string>{"Once:Night:0", "Once:Day_stop:5"}));
    // The stop entry is still waiting and the timer has no retrigger, so the same callback adds
    // nothing, though the answer stays 200.
    EXPECT_EQ(send("POST", "/api/v1/?callback", body).status, 200);
    EXPECT_EQ(queue().size(), 2u);
    EXPECT_TRUE(log.contains("msg=\"Timer callback received\" timerId=Once"));
    EXPECT_TRUE(log.contains("msg=\"Timer already running and not retriggerable, ignoring callback\" timerId=Once"));

    // While Once runs, a further start is ignored anyway, so it takes a stopped timer to show that
    // "Timers" with a capital letter does not start it. Both callbacks are still answered with
    // 200.
    drain();
    for (const char* other :
         {R"({"module":"Timers","name_action":"Once"})", R"({"module":"timers","name_action":"Nobody"})"}) {
        EXPECT_EQ(send("POST", "/api/v1/?callback", other).status, 200);
        EXPECT_TRUE(queue().empty()) << other;
    }
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Timer not found\" timerId=Nobody"));
    EXPECT_EQ(send("POST", "/api/v1/?callback", body, {}, "192.0.2.7:5000").status, 403);
    EXPECT_TRUE(queue().empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, TimerApi, ::testing::Values("5.1.5", "6.1.2", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
