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
        db::createSetting(database(), "recentActionsLogging", "true");
        recentActions_.emplace(database(), clock_);
        std::vector<records::UnifiedEventRule> rules(2);
        rules[0].ID = "d0000000-0000-4000-8000-000000000001";
        rules[0].Comment = "Door";
        rules[1].ID = "d0000000-0000-4000-8000-000000000002";
        rules[1].Comment = "Light";
        db::replaceRuleTable(database(), rules, platform::systemClock().wallNow());
        addGroup("Night", rules[0].ID, true);
        addGroup("Day", rules[1].ID, false);

        fake_.answerWith([this](const http::HttpsRequest& request) {
            std::unique_lock lock(gateMutex_);
            ++arrived_;
            gateChanged_.notify_all();
            gateChanged_.wait(lock, [&] { return gateOpen_; });
            return testing::reply(200, request.method == "GET" ? "[]" : "{}");
        });
        engine_.emplace(
            database(), *recentActions_, clock_,
            [this] {
                nx::VmsSettings settings;
                settings.BearerToken = "vms-token";
                settings.NxVersion = "6.2.0";
                settings.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
                return fake_.client(database(), settings);
            },
            limits());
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
        recentActions_.reset();
        DbFixture::TearDown();
    }

    // The bounds of the engine's waiting work.
    virtual ApplierLimits limits() const { return {}; }

    void addGroup(const std::string& name, const std::string& ruleId, bool on) {
        db::Profile p;
        p.ProfileId = name;
        records::EventRulesJson member;
        member.ID = ruleId;
        member.VyrnActivated = true;
        member.VyrnEnabled = on;
        p.Rules = {member};
        db::createProfile(database(), p);
    }
    void addTimer(const std::string& id, std::int64_t seconds, bool retrigger = true) {
        db::Timer t;
        t.TimerId = id;
        t.Sec = seconds;
        t.Retrigger = retrigger;
        t.RulesGroups = {{"Night", "Night", true, false}, {"Day", "Day", false, true}};
        db::createTimer(database(), t);
    }

    void openGate(bool open) {
        {
            std::lock_guard lock(gateMutex_);
            gateOpen_ = open;
        }
        gateChanged_.notify_all();
    }
    // Waits (real time, bounded) until `count` requests in all have reached the VMS, answered or
    // held at the closed gate.
    bool waitArrived(int count) {
        std::unique_lock lock(gateMutex_);
        return gateChanged_.wait_for(lock, 5s, [&] { return arrived_ >= count; });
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
    // What the VMS was sent to do, in order, once the applier is idle: "start T1" and "stop T1"
    // for notifications, "on <rule>" and "off <rule>" for rule switches (the rule's last digit).
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& r : fake_.requests()) {
            if (r.method == "PATCH") {
                out.push_back((r.body.find("true") != std::string::npos ? "on " : "off ") +
                              r.target.substr(r.target.size() - 1));
            } else if (r.target.ends_with("rest/v4/events/generic")) {
                const bool start = r.body.find("\"start\"") != std::string::npos;
                const auto marker = r.body.find("_vyrn_generic_event_");
                const auto end = r.body.find('"', marker);
                out.push_back((start ? "start " : "stop ") + r.body.substr(marker + 20, end - marker - 20));
            }
        }
        return out;
    }
    // The recent actions, oldest first, as "timer:group".
    std::vector<std::string> appliedGroups() const {
        std::vector<std::string> out;
        auto actions = recentActions_->newest(20);
        for (auto it = actions.rbegin(); it != actions.rend(); ++it) out.push_back(it->TimerId + ":" + it->RuleGroup);
        return out;
    }
    // The captured records that hold `fragment`, from "level=" on.
    static std::vector<std::string> records(const testing::LogCapture& log, std::string_view fragment) {
        std::vector<std::string> out;
        for (auto& line : log.linesWithoutTime()) {
            if (line.find(fragment) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    // Advances the clock and waits (real time, bounded) until the loop has run the passes due.
    void advanceAndSettle(std::chrono::seconds step,
                          const std::function<bool(const std::vector<timerRule>&)>& settled) {
        clock_.advance(step);
        ASSERT_TRUE(waitQueue(settled));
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
    std::optional<RecentActionsLog> recentActions_;  // the engine's, the test's own
    std::optional<TimerEngine> engine_;
    platform::CancelToken shutdown_;
    platform::WaitGroup tasks_;
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    bool gateOpen_ = true;
    int arrived_ = 0;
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

    auto actions = recentActions_->newest(20);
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
    auto actions = recentActions_->newest(20);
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

// A VMS that hangs while a timer is started every two seconds: each entry of the timer waits at
// most once, the later firing in place of the earlier, so once the VMS answers each group is
// applied once, in the order of the last firings; every notification (all under five minutes
// old) still goes out, in firing order.
TEST_F(TimerEngineTest, AHungVmsAppliesEachWaitingEntryOnceAtItsLastFiring) {
    addTimer("T1", 1);
    openGate(false);
    constexpr int kRounds = 25;  // 50 s: no server refresh among the requests yet
    for (int round = 0; round < kRounds; ++round) {
        engine_->triggerTimer("T1", TriggerOrigin::Schedule);
        if (round == 0) {
            ASSERT_TRUE(waitArrived(1)) << "the first start notification is under way";
        }
        advanceAndSettle(2s, [](const auto& q) { return q.empty(); });
        if (HasFatalFailure()) return;
    }
    openGate(true);
    ASSERT_TRUE(engine_->waitIdle(5s));

    std::vector<std::string> want;
    for (int round = 0; round < kRounds; ++round) {
        want.push_back("start T1");
        want.push_back("stop T1");
    }
    // The last round's start entry, then its stop entry with its notification.
    want.insert(want.end() - 1, "on 1");
    want.push_back("off 2");
    EXPECT_EQ(actions(), want);
    EXPECT_EQ(appliedGroups(), (std::vector<std::string>{"T1:Night", "T1:Day"}));
}

// Notifications that waited more than five minutes for the VMS are dropped with a warning; the
// groups are applied all the same, a stop entry's group included.
TEST_F(TimerEngineTest, NotificationsTooOldToShowAreDroppedTheGroupsStillApplied) {
    addTimer("T1", 1);
    addTimer("T2", 10);
    openGate(false);
    testing::LogCapture log(platform::LogLevel::Warn);
    engine_->triggerTimer("T1", TriggerOrigin::PageButton);
    ASSERT_TRUE(waitArrived(1)) << "its start notification is under way as the VMS hangs";
    advanceAndSettle(2s, [](const auto& q) { return q.empty(); });
    engine_->triggerTimer("T2", TriggerOrigin::PageButton);
    advanceAndSettle(6min, [](const auto& q) { return q.empty(); });
    openGate(true);
    // T1's start notification, four groups, the server refresh of the sixth minute.
    ASSERT_TRUE(waitApplied(6));
    ASSERT_TRUE(engine_->waitIdle(5s));

    EXPECT_EQ(actions(), (std::vector<std::string>{"start T1", "on 1", "off 2", "on 1", "stop T2", "off 2"}));
    EXPECT_EQ(appliedGroups(), (std::vector<std::string>{"T1:Night", "T1:Day", "T2:Night", "T2:Day"}));
    const std::string dropped =
        "level=WARN msg=\"Timer notifications dropped: waiting too long for the VMS\" dropped=1 maxAgeSeconds=300";
    EXPECT_EQ(records(log, "Timer notifications dropped"), (std::vector<std::string>{dropped, dropped + " timerId=T1"}))
        << "T2's start notification as T2's entries fired, then T1's stop notification as its group was applied";
}

class TimerEngineCapTest : public TimerEngineTest {
protected:
    ApplierLimits limits() const override { return {4, std::chrono::minutes(5)}; }
};

// At the cap the loop goes on counting down; a new application takes the place of the oldest
// waiting notification, and is dropped with a warning when none is left.
TEST_F(TimerEngineCapTest, PastTheCapNotificationsGiveWayThenNewJobsAreDropped) {
    addTimer("T1", 5);
    openGate(false);
    testing::LogCapture log(platform::LogLevel::Warn);
    engine_->triggerTimer("T1", TriggerOrigin::PageButton);
    ASSERT_TRUE(waitArrived(1)) << "its start notification is under way as the VMS hangs";
    engine_->triggerTimer("T1", TriggerOrigin::PageButton);
    engine_->triggerTimer("T1", TriggerOrigin::PageButton);
    // Groups with no member rule: applied without a VMS request, recorded all the same.
    for (const char* group : {"G1", "G2", "G3", "G4"}) engine_->addTimerEvent({0, group, "", false});
    advanceAndSettle(1s, [](const auto& q) { return q.size() == 1 && q[0].Counter == 4; });
    advanceAndSettle(5s, [](const auto& q) { return q.empty(); });
    const std::string dropped = "level=WARN msg=\"Timer actions dropped: too many waiting for the VMS\" dropped=";
    EXPECT_EQ(records(log, "Timer actions dropped"),
              (std::vector<std::string>{dropped + "3 maxJobs=4", dropped + "1 maxJobs=4"}))
        << "two start notifications gave way and T1's start entry was dropped; then its stop entry";
    openGate(true);
    ASSERT_TRUE(engine_->waitIdle(5s));

    EXPECT_EQ(actions(), (std::vector<std::string>{"start T1"}));
    EXPECT_EQ(appliedGroups(), (std::vector<std::string>{":G4", ":G3", ":G2", ":G1"}));
}

}  // namespace
}  // namespace vyrn::automation
