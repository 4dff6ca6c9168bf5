// The timer engine on a manual clock against a scripted VMS: the countdown keeps to the clock
// whatever the VMS does, and the VMS calls come one after another in firing order.
#include "automation/timer_engine.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "automation/recent_actions.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

class TimerEngineTest : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        db::createSetting("recentActionsLogging", "true");
        recentActions().setCapacity(20);
        recentActions().clear();
        std::vector<records::UnifiedEventRule> rules(2);
        rules[0].ID = "d0000000-0000-4000-8000-000000000001";
        rules[0].Comment = "Door";
        rules[1].ID = "d0000000-0000-4000-8000-000000000002";
        rules[1].Comment = "Light";
        db::replaceRuleTable(rules);
        addGroup("Night", rules[0].ID, true);
        addGroup("Day", rules[1].ID, false);

        fake_.answerWith([this](const http::HttpsRequest& request) {
            std::unique_lock lock(gateMutex_);
            gateChanged_.wait(lock, [&] { return gateOpen_; });
            return testing::reply(200, request.method == "GET" ? "[]" : "{}");
        });
        engine_.emplace(clock_, [this] {
            nx::VmsSettings settings;
            settings.BearerToken = "vms-token";
            settings.NxVersion = "6.2.0";
            settings.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
            return fake_.client(settings);
        });
        engine_->observeApplied([this](const TimerEngine::Applied&) {
            std::lock_guard lock(appliedMutex_);
            ++applied_;
            appliedChanged_.notify_all();
        });
        engine_->start(shutdown_, tasks_);
    }
    void TearDown() override {
        openGate(true);
        shutdown_.cancel();
        tasks_.wait();
        engine_.reset();
        DbFixture::TearDown();
    }

    static void addGroup(const std::string& name, const std::string& ruleId, bool on) {
        db::Profile p;
        p.ProfileId = name;
        records::EventRulesJson member;
        member.ID = ruleId;
        member.VyrnActivated = true;
        member.VyrnEnabled = on;
        p.Rules = {member};
        db::createProfile(p);
    }
    static void addTimer(const std::string& id, std::int64_t seconds, bool retrigger = true) {
        db::Timer t;
        t.TimerId = id;
        t.Sec = seconds;
        t.Retrigger = retrigger;
        t.RulesGroups = {{"Night", "Night", true, false}, {"Day", "Day", false, true}};
        db::createTimer(t);
    }

    void openGate(bool open) {
        {
            std::lock_guard lock(gateMutex_);
            gateOpen_ = open;
        }
        gateChanged_.notify_all();
    }
    // Waits (real time, bounded) until the applier has finished `count` jobs in all.
    bool waitApplied(int count) {
        std::unique_lock lock(appliedMutex_);
        return appliedChanged_.wait_for(lock, 5s, [&] { return applied_ >= count; });
    }
    // Waits (real time, bounded) until the queue looks as asked.
    bool waitQueue(const std::function<bool(const std::vector<timerRule>&)>& test) {
        for (int i = 0; i < 500; ++i) {
            if (test(engine_->snapshot())) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // "METHOD target-tail" of every request: the path after the proxy prefix, the JSON body.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& r : fake_.requests()) {
            std::string target = r.target.substr(r.target.rfind("rest/v"));
            out.push_back(r.method + " " + target + " " + r.body);
        }
        return out;
    }

    platform::ManualClock clock_;
    testing::FakeVms fake_;
    std::optional<TimerEngine> engine_;
    platform::CancelToken shutdown_;
    platform::WaitGroup tasks_;
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    bool gateOpen_ = true;
    std::mutex appliedMutex_;
    std::condition_variable appliedChanged_;
    int applied_ = 0;
};

TEST_F(TimerEngineTest, StartAndStopGroupsAreAppliedInOrderOnTheClock) {
    addTimer("T1", 2);
    engine_->triggerTimer("T1", TriggerOrigin::PageButton);
    ASSERT_TRUE(waitApplied(1)) << "the start notification goes at once";
    clock_.advance(1s);
    ASSERT_TRUE(waitApplied(2)) << "the start group on the first pass";
    EXPECT_TRUE(engine_->isRunning("T1"));
    clock_.advance(2s);
    ASSERT_TRUE(waitApplied(3)) << "the stop group two passes later";
    EXPECT_FALSE(engine_->isRunning("T1"));

    const std::string generic = "POST rest/v4/events/generic ";
    auto sent = calls();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].rfind(generic, 0), 0u);
    EXPECT_NE(sent[0].find("\"start\""), std::string::npos);
    EXPECT_EQ(sent[1], "PATCH rest/v4/events/rules/d0000000-0000-4000-8000-000000000001 {\"enabled\":true}");
    EXPECT_EQ(sent[2].rfind(generic, 0), 0u);
    EXPECT_NE(sent[2].find("\"stop\""), std::string::npos);
    EXPECT_EQ(sent[3], "PATCH rest/v4/events/rules/d0000000-0000-4000-8000-000000000002 {\"enabled\":false}");

    auto actions = getRecentActions(20);
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions[0].TimerId + "/" + actions[0].Action + "/" + actions[0].RuleGroup, "T1/Apply Rule Group/Day");
    EXPECT_EQ(actions[1].RuleGroup, "Night");
}

// The VMS hangs: the countdown goes on by the clock, and what fired is applied once it answers,
// each entry once, in firing order.
TEST_F(TimerEngineTest, ASlowVmsDelaysTheCallsNotTheCountdown) {
    addTimer("T1", 3);
    openGate(false);
    engine_->triggerTimer("T1", TriggerOrigin::VmsCallback);
    engine_->addTimerEvent({1, "Day", "", false});
    clock_.advance(1s);
    EXPECT_TRUE(waitQueue([](const auto& q) { return q.size() == 2 && q[0].Counter == 3 - 1; }));
    clock_.advance(2s);
    EXPECT_TRUE(waitQueue([](const auto& q) { return q.size() == 1 && q[0].Counter == 0; }))
        << "three passes while the first VMS call still hangs";
    clock_.advance(1s);
    EXPECT_TRUE(waitQueue([](const auto& q) { return q.empty(); }));

    openGate(true);
    ASSERT_TRUE(waitApplied(4));
    EXPECT_TRUE(engine_->waitIdle(5s));
    auto actions = getRecentActions(20);
    std::vector<std::string> applied;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) applied.push_back(it->TimerId + ":" + it->RuleGroup);
    EXPECT_EQ(applied, (std::vector<std::string>{"T1:Night", ":Day", "T1:Day"}));
}

TEST_F(TimerEngineTest, TriggersThatChangeNothing) {
    addTimer("Once", 5, false);
    testing::LogCapture log(platform::LogLevel::Debug);
    engine_->triggerTimer("Nobody", TriggerOrigin::VmsCallback);
    engine_->triggerTimer("Nobody", TriggerOrigin::Schedule);
    engine_->triggerTimer("Once", TriggerOrigin::PageButton);
    engine_->triggerTimer("Once", TriggerOrigin::VmsCallback);
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Timer not found\" timerId=Nobody"));
    EXPECT_TRUE(log.contains("msg=\"Timer not found when triggering from schedule\" timerId=Nobody"));
    EXPECT_TRUE(log.contains("msg=\"Added stop timer event\" timerId=Once ruleGroup=Day seconds=5"));
    EXPECT_TRUE(log.contains("msg=\"Timer already running and not retriggerable, ignoring callback\" timerId=Once"));
    EXPECT_EQ(engine_->snapshot().size(), 2u);
}

}  // namespace
}  // namespace vyrn::automation
