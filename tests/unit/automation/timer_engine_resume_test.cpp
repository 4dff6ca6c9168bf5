// The timer engine's stored queue on a manual clock: with "ResumeTimersAfterRestart" on, every
// change of the queue is stored with the entries' due times and an engine started afresh on the
// same database resumes it (what is overdue applied at once in firing order, the rest at its
// stored time); with it off nothing is stored and nothing resumed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/stored_timer_queue.hpp"
#include "db/timers.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNightRule = "d0000000-0000-4000-8000-000000000001";
constexpr const char* kDayRule = "d0000000-0000-4000-8000-000000000002";

class TimerResume : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        db::createSetting(database(), db::keys::kRecentActionsLogging, "true");
        std::vector<records::UnifiedEventRule> rules(2);
        rules[0].ID = kNightRule;
        rules[1].ID = kDayRule;
        db::replaceRuleTable(database(), rules, platform::systemClock().wallNow());
        for (const auto& [name, rule] : {std::pair{"Night", kNightRule}, std::pair{"Day", kDayRule}}) {
            db::Profile group;
            group.ProfileId = name;
            records::EventRulesJson member;
            member.ID = rule;
            member.VyrnActivated = true;
            member.VyrnEnabled = true;
            group.Rules = {member};
            db::createProfile(database(), group);
        }
        fake_.answerWith([](const http::HttpsRequest& request) {
            return testing::reply(200, request.method == "GET" ? "[]" : "{}");
        });
        start();
    }
    void TearDown() override {
        stop();
        DbFixture::TearDown();
    }

    // A fresh engine and recent actions log on the database, as the program makes them at start-up.
    void start() {
        recentActions_.emplace(database(), clock_);
        engine_.emplace(database(), *recentActions_, clock_, [this] {
            nx::VmsSettings settings;
            settings.BearerToken = "vms-token";
            settings.NxVersion = "6.2.0";
            settings.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
            return fake_.client(database(), settings);
        });
        shutdown_.emplace();
        tasks_.emplace();
        engine_->start(*shutdown_, *tasks_);
    }
    // The program's end: what the engine keeps in memory goes with it.
    void stop() {
        if (!engine_) return;
        shutdown_->cancel();
        tasks_->wait();
        engine_.reset();
    }
    void restartAfter(std::chrono::seconds down) {
        stop();
        clock_.advance(down);
        start();
    }

    void addTimer(const std::string& id, std::int64_t seconds) {
        db::Timer t;
        t.TimerId = id;
        t.Sec = seconds;
        t.Retrigger = true;
        t.RulesGroups = {{"Night", "Night", true, false}, {"Day", "Day", false, true}};
        db::createTimer(database(), t);
    }
    void resumeOn() { engine_->setResumeAfterRestart(true); }

    // Waits (real time, bounded) until `done` holds: the loop runs the passes the clock has
    // reached within milliseconds, and none before.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    // The counter of the queue's only entry, or -100 when it holds another number of entries.
    std::int64_t onlyCounter() const {
        auto entries = engine_->snapshot();
        return entries.size() == 1 ? entries[0].Counter : -100;
    }
    // Advances the clock and waits until `done`, and with `idle` until the applier has finished.
    void advanceUntil(std::chrono::milliseconds step, const std::function<bool()>& done, bool idle = true) {
        clock_.advance(step);
        ASSERT_TRUE(waitFor(done));
        if (idle) {
            ASSERT_TRUE(engine_->waitIdle(5s));
        }
    }

    // The recent actions, oldest first, as "timer:action:group".
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        auto newest = recentActions_->newest(50);
        for (auto it = newest.rbegin(); it != newest.rend(); ++it) {
            if (it->TimerId == "System") continue;
            out.push_back(it->TimerId + ":" + it->Action + ":" + it->RuleGroup);
        }
        return out;
    }
    // The "stop" notifications sent so far, by timer.
    std::vector<std::string> stopNotifications() const {
        std::vector<std::string> out;
        for (const auto& r : fake_.requests()) {
            if (!r.target.ends_with("rest/v4/events/generic") || r.body.find("\"stop\"") == std::string::npos) continue;
            const auto marker = r.body.find("_vyrn_generic_event_") + 20;
            out.push_back(r.body.substr(marker, r.body.find('"', marker) - marker));
        }
        return out;
    }
    std::vector<std::string> stored() const {
        std::vector<std::string> out;
        for (const auto& e : db::getStoredTimerQueue(database())) {
            out.push_back(e.TimerId + ":" + e.RuleID + "@" + (e.DueAtMs ? std::to_string(*e.DueAtMs - startMs_) : "-"));
        }
        return out;
    }

    platform::ManualClock clock_;
    // The wall-clock time the test began at, which the stored due times are shown from.
    const std::int64_t startMs_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.wallNow().time_since_epoch()).count();
    testing::FakeVms fake_;
    std::optional<RecentActionsLog> recentActions_;
    std::optional<TimerEngine> engine_;
    std::optional<platform::CancelToken> shutdown_;
    std::optional<platform::WaitGroup> tasks_;
};

TEST_F(TimerResume, EveryChangeOfTheQueueIsStoredWithItsDueTimes) {
    resumeOn();
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Night@1000", "Hall:Day_stop@21000"}))
        << "each falls due at its pass: the next one, and twenty after it";

    advanceUntil(1s, [&] { return onlyCounter() == 19; });
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Day_stop@21000"})) << "the start entry fired";
    advanceUntil(4s, [&] { return onlyCounter() == 15; });
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Day_stop@21000"})) << "counting down changes no row";

    clock_.advance(300ms);
    engine_->triggerTimer("Hall", TriggerOrigin::VmsCallback);  // retriggered: a longer run
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Night@6000", "Hall:Day_stop@26000"}));
    engine_->addTimerEvent({3, "Night", "", false});
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Night@6000", "Hall:Day_stop@26000", ":Night@9000"}));

    // Its groups taken away, a retrigger only removes what the timer had queued.
    db::Timer none = db::getTimer(database(), "Hall");
    none.RulesGroups.clear();
    db::createTimer(database(), none);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    EXPECT_EQ(stored(), (std::vector<std::string>{":Night@9000"}));
    advanceUntil(4s, [&] { return engine_->snapshot().empty(); });
    EXPECT_EQ(stored(), (std::vector<std::string>{})) << "the last entry fired";
}

// Stopped five seconds into a twenty-second timer, the program comes back: after three seconds
// the stop entry goes on counting down to its stored time; after a minute it is applied at once.
TEST_F(TimerResume, ARestartResumesTheQueueFromTheStoredTimes) {
    resumeOn();
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    advanceUntil(5s, [&] { return onlyCounter() == 15; });
    ASSERT_EQ(actions(), (std::vector<std::string>{"Hall:Apply Rule Group:Night"}));

    restartAfter(3s);
    ASSERT_EQ(engine_->snapshot().size(), 1u) << "the timer pages show it running, as before";
    EXPECT_TRUE(engine_->isRunning("Hall"));
    EXPECT_EQ(engine_->snapshot()[0].RuleID, "Day_stop");
    EXPECT_EQ(onlyCounter(), 12) << "fires on the thirteenth pass: 21 s after the start";
    advanceUntil(12s, [&] { return onlyCounter() == 0; });
    EXPECT_TRUE(actions().empty()) << "not before its time (the log is the new run's)";
    advanceUntil(1s, [&] { return actions().size() == 1; });
    EXPECT_EQ(actions(), (std::vector<std::string>{"Hall:Apply Rule Group:Day"})) << "a normal firing";
    EXPECT_EQ(stopNotifications(), (std::vector<std::string>{"Hall"}));
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());

    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    advanceUntil(5s, [&] { return onlyCounter() == 15; });
    restartAfter(60s);
    ASSERT_TRUE(waitFor([&] { return actions().size() == 1; }));
    ASSERT_TRUE(engine_->waitIdle(5s));
    EXPECT_TRUE(engine_->snapshot().empty()) << "overdue: applied at start-up, not queued";
    EXPECT_EQ(actions().back(), "Hall:Apply Rule Group (resumed):Day");
    EXPECT_EQ(stopNotifications(), (std::vector<std::string>{"Hall", "Hall"})) << "with its stop notification";
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());
    advanceUntil(30s, [] { return true; });
    EXPECT_EQ(actions().size(), 1u) << "applied once";
}

// A stop before the first pass: the start entries are overdue too, and all go in the order one
// loop would have fired them.
TEST_F(TimerResume, OverdueEntriesAreAppliedInFiringOrder) {
    resumeOn();
    addTimer("Long", 10);
    addTimer("Short", 4);
    engine_->triggerTimer("Long", TriggerOrigin::PageButton);
    engine_->triggerTimer("Short", TriggerOrigin::PageButton);
    restartAfter(30s);
    ASSERT_TRUE(waitFor([&] { return actions().size() == 4; }));
    EXPECT_EQ(actions(), (std::vector<std::string>{
                             "Short:Apply Rule Group (resumed):Night",  // due together: the later first
                             "Long:Apply Rule Group (resumed):Night",
                             "Short:Apply Rule Group (resumed):Day",  // then by their times
                             "Long:Apply Rule Group (resumed):Day",
                         }));
    ASSERT_TRUE(engine_->waitIdle(5s));
    EXPECT_EQ(stopNotifications(), (std::vector<std::string>{"Short", "Long"}));
}

// The VMS down at start-up: a resumed application fails as any application does, attempted and
// recorded (the VMS client logs the failure), and the engine goes on.
TEST_F(TimerResume, AResumedApplicationTheVmsRefusesIsAttemptedAndTheEngineGoesOn) {
    resumeOn();
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    advanceUntil(5s, [&] { return onlyCounter() == 15; });
    stop();
    fake_.answerWith([](const http::HttpsRequest&) -> platform::Result<http::HttpsReply> {
        return platform::Error("dial tcp: connection refused");
    });
    clock_.advance(60s);
    start();
    ASSERT_TRUE(waitFor([&] { return actions().size() == 1; }));
    ASSERT_TRUE(engine_->waitIdle(5s));
    EXPECT_EQ(actions(), (std::vector<std::string>{"Hall:Apply Rule Group (resumed):Day"}));
    bool attempted = false;
    for (const auto& r : fake_.requests()) attempted |= r.method == "PATCH" && r.target.ends_with(kDayRule);
    EXPECT_TRUE(attempted) << "the Day rule was asked to switch";
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());

    fake_.answerWith(
        [](const http::HttpsRequest& request) { return testing::reply(200, request.method == "GET" ? "[]" : "{}"); });
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    advanceUntil(1s, [&] { return actions().size() == 2; });
    EXPECT_EQ(actions().back(), "Hall:Apply Rule Group:Night") << "the engine goes on";
}

// A shutdown while the VMS hangs: the applications still waiting for it are stored and carried
// out, in firing order, at the next start.
TEST_F(TimerResume, ApplicationsLeftWaitingAtShutdownAreCarriedOutAtTheNextStart) {
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    fake_.answerWith([&](const http::HttpsRequest& request) {
        std::unique_lock lock(gateMutex);
        gateChanged.wait(lock, [&] { return gateOpen; });
        return testing::reply(200, request.method == "GET" ? "[]" : "{}");
    });
    auto openGate = [&] {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateChanged.notify_all();
    };
    resumeOn();
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);  // its start notification hangs
    advanceUntil(
        21s, [&] { return engine_->snapshot().empty(); }, false);
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty()) << "both fired, into the applier's waiting work";

    testing::LogCapture log;
    shutdown_->cancel();
    ASSERT_TRUE(waitFor([&] { return log.text().find("Scheduler shutting down") != std::string::npos; }));
    openGate();
    tasks_->wait();
    engine_.reset();
    EXPECT_NE(log.text().find("msg=\"Timer actions kept for the next start\" kept=2"), std::string::npos) << log.text();
    ASSERT_EQ(db::getStoredTimerQueue(database()).size(), 2u);

    start();
    ASSERT_TRUE(waitFor([&] { return actions().size() == 2; }));
    EXPECT_EQ(actions(), (std::vector<std::string>{"Hall:Apply Rule Group (resumed):Night",
                                                   "Hall:Apply Rule Group (resumed):Day"}));
    ASSERT_TRUE(engine_->waitIdle(5s));
    EXPECT_EQ(stopNotifications(), (std::vector<std::string>{"Hall"}));
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());
    stop();  // before the gate it answers through goes
}

TEST_F(TimerResume, WithTheSettingOffNothingIsStoredAndNothingResumed) {
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    engine_->addTimerEvent({3, "Night", "", false});
    advanceUntil(2s, [&] { return engine_->snapshot().size() == 2; });
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());
    EXPECT_EQ(db::getSetting(database(), db::keys::kResumeTimersAfterRestart), "") << "nothing written";

    restartAfter(5s);
    EXPECT_TRUE(engine_->snapshot().empty()) << "the queue is in memory only";
    advanceUntil(30s, [] { return true; });
    EXPECT_TRUE(actions().empty()) << "the stop group is never applied";
}

TEST_F(TimerResume, TurningTheSettingOnStoresTheQueueAndOffEmptiesIt) {
    addTimer("Hall", 20);
    engine_->triggerTimer("Hall", TriggerOrigin::PageButton);
    advanceUntil(1s, [&] { return onlyCounter() == 19; });
    engine_->setResumeAfterRestart(true);
    EXPECT_EQ(db::getSetting(database(), db::keys::kResumeTimersAfterRestart), "true");
    EXPECT_EQ(stored(), (std::vector<std::string>{"Hall:Day_stop@21000"})) << "what runs already";

    engine_->setResumeAfterRestart(false);
    EXPECT_EQ(db::getSetting(database(), db::keys::kResumeTimersAfterRestart), "false");
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());
    restartAfter(2s);
    EXPECT_TRUE(engine_->snapshot().empty());
}

}  // namespace
}  // namespace vyrn::automation
