// The cron scheduler on a manual clock: entries fire at their minutes, each on a thread of its
// own, loads replace entries whole, and steps of the wall clock are handled as the cron daemon
// handles them.
#include "automation/cron_scheduler.hpp"

#include <date/date.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

// 2026-12-14 10:00:30 UTC: half a minute before a boundary.
const WallTime kStart = WallTime(date::sys_days(date::year(2026) / 12 / 14) + 10h + 30s);

// A manual clock whose waits can be held: a waiter whose wait ends stays in it until released,
// so a test can act between the moment something falls due and the moment the waiter handles it.
class HoldingClock final : public platform::Clock {
public:
    explicit HoldingClock(WallTime start) : clock_(start) {}

    SteadyTime steadyNow() const override { return clock_.steadyNow(); }
    WallTime wallNow() const override { return clock_.wallNow(); }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, SteadyTime deadline,
                   const std::function<bool()>& done) const override {
        const bool result = clock_.waitUntil(lock, changed, deadline, done);
        // Bounded in real time, so a test that forgets to release ends all the same.
        for (int i = 0; held_ && i < 5000; ++i) changed.wait_for(lock, 1ms);
        return result || done();
    }

    void advance(std::chrono::nanoseconds step) { clock_.advance(step); }
    void setWall(WallTime wall) { clock_.setWall(wall); }
    void hold() { held_ = true; }
    void release() { held_ = false; }

private:
    platform::ManualClock clock_;
    std::atomic<bool> held_{false};
};

class CronSchedulerTest : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        scheduler_.emplace(clock_, [this](const std::string& scheduleId) {
            std::unique_lock lock(mutex_);
            fired_.push_back({scheduleId, clock_.wallNow()});
            changed_.notify_all();
            changed_.wait(lock, [&] { return scheduleId != blocked_; });
        });
        scheduler_->start(shutdown_);
    }
    void TearDown() override {
        clock_.release();
        release();
        scheduler_->stop();
        DbFixture::TearDown();
    }

    void load(std::vector<std::pair<std::string, std::string>> schedules) {
        std::vector<std::pair<std::string, CronExpression>> parsed;
        for (auto& [id, text] : schedules) parsed.emplace_back(id, *parseCronExpression(text));
        scheduler_->replaceEntries(parsed);
    }
    // The firings so far by schedule id, in the order they started.
    std::vector<std::string> firedIds() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        for (const auto& [id, at] : fired_) ids.push_back(id);
        return ids;
    }
    // The same, sorted: for firings of one moment, whose threads start in any order.
    std::vector<std::string> sortedFiredIds() {
        auto ids = firedIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Waits (real time, bounded) until `count` firings have started.
    bool waitFired(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return fired_.size() >= count; });
    }
    // Waits (real time, bounded) until the scheduler has moved an entry's next firing to `next`.
    bool waitNext(std::size_t index, WallTime next) {
        for (int i = 0; i < 500; ++i) {
            if (scheduler_->entries().at(index).next == next) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Gives the scheduler's thread time to act on a step it should ignore.
    void settle() { std::this_thread::sleep_for(100ms); }
    void block(std::string scheduleId) {
        std::lock_guard lock(mutex_);
        blocked_ = std::move(scheduleId);
    }
    void release() {
        block({});
        changed_.notify_all();
    }

    HoldingClock clock_{kStart};
    platform::CancelToken shutdown_;
    std::optional<CronScheduler> scheduler_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, WallTime>> fired_;
    std::string blocked_;
};

TEST_F(CronSchedulerTest, EntriesFireAtTheirMinuteEachOnItsOwnThread) {
    load({{"Slow", "* * * * *"}, {"Quarter", "*/15 * * * *"}, {"Fast", "* * * * *"}});
    block("Slow");  // a firing that waits for a VMS that does not answer
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(2));
    // Slow is still busy, yet Fast fired at the same boundary, and so does the next minute's.
    clock_.advance(60s);
    ASSERT_TRUE(waitFired(4));
    auto ids = firedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Slow"), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Fast"), 2);
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, at] : fired_) EXPECT_EQ(at.time_since_epoch() % 60s, 0s) << id << " fired off the minute";
    }
    // Up to 10:15 Quarter fires once, and each minute entry once a minute.
    release();
    for (std::size_t minute = 3; minute <= 15; ++minute) {
        clock_.advance(60s);
        ASSERT_TRUE(waitFired(2 * minute + (minute == 15 ? 1 : 0)));
    }
    ids = firedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Quarter"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Fast"), 15);
    EXPECT_TRUE(scheduler_->waitIdle(5s));
}

TEST_F(CronSchedulerTest, ALoadReplacesEveryEntry) {
    load({{"A", "* * * * *"}, {"B", "* * * * *"}});
    load({{"B", "* * * * *"}});
    auto entries = scheduler_->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].scheduleId, "B");
    EXPECT_EQ(entries[0].id, 3) << "ids go on counting over loads";
    EXPECT_EQ(entries[0].next, kStart + 30s);
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(1));
    settle();
    EXPECT_EQ(firedIds(), std::vector<std::string>{"B"});
}

// A schedule page saved at the moment firings fall due, before the scheduler's thread has
// started them: the schedules loaded before still fire at that moment. A schedule that is new,
// or whose expression changed, fires from the moment of the load on.
TEST_F(CronSchedulerTest, AReloadKeepsTheFiringsDueAndNotYetStarted) {
    load({{"Minute", "* * * * *"}, {"Fixed", "TZ=Etc/UTC 1 10 * * *"}, {"Changed", "*/5 * * * *"}});
    settle();  // the thread has handled 10:00:30 and sleeps until 10:01
    clock_.hold();
    clock_.advance(30s);  // 10:01: Minute and Fixed are due; the thread is woken but held
    load({{"Changed", "* * * * *"}, {"Fixed", "TZ=Etc/UTC 1 10 * * *"}, {"Minute", "* * * * *"}, {"New", "* * * * *"}});
    auto entries = scheduler_->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].next, kStart + 90s) << "Changed: from the load on";
    EXPECT_EQ(entries[1].next, kStart + 30s) << "Fixed: still due";
    EXPECT_EQ(entries[2].next, kStart + 30s) << "Minute: still due";
    EXPECT_EQ(entries[3].next, kStart + 90s) << "New: from the load on";
    clock_.release();
    ASSERT_TRUE(waitFired(2));
    settle();
    EXPECT_EQ(sortedFiredIds(), (std::vector<std::string>{"Fixed", "Minute"}));
    clock_.advance(60s);  // 10:02: every minute entry
    ASSERT_TRUE(waitFired(5));
    settle();
    EXPECT_EQ(sortedFiredIds(), (std::vector<std::string>{"Changed", "Fixed", "Minute", "Minute", "New"}));
}

// Once the shutdown has begun nothing new fires, though the scheduler has not been stopped yet.
TEST_F(CronSchedulerTest, NothingFiresOnceTheShutdownTokenIsCancelled) {
    load({{"Minute", "* * * * *"}, {"Daily", "TZ=Etc/UTC 1 10 * * *"}});
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(2));
    shutdown_.cancel();
    for (int minute = 1; minute <= 3; ++minute) {
        clock_.advance(60s);
        settle();
    }
    EXPECT_EQ(firedIds().size(), 2u) << "a firing started after the shutdown began";
}

// At shutdown the timer loop stops the cron scheduler on its way out, and the firings under way
// end before the loop counts itself out of the shutdown's tasks (after which the database closes).
TEST_F(CronSchedulerTest, TheTimerLoopStopsTheSchedulerAndJoinsItsFiringsAtShutdown) {
    RecentActionsLog recentActions(database(), clock_);
    TimerEngine engine(database(), recentActions, clock_);
    platform::WaitGroup tasks;
    engine.start(shutdown_, tasks, [this] { scheduler_->stop(); });
    load({{"Slow", "* * * * *"}});
    block("Slow");  // a firing that waits for a VMS that does not answer
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(1));
    settle();

    shutdown_.cancel();
    std::atomic<bool> tasksDone{false};
    std::thread shutdown([&] {
        tasks.wait();
        tasksDone = true;
    });
    clock_.advance(60s);  // what falls due now passes
    settle();
    EXPECT_FALSE(tasksDone) << "the tasks were done with a firing still under way";
    release();
    shutdown.join();
    EXPECT_TRUE(scheduler_->waitIdle(0ms)) << "the firing had not ended";
    EXPECT_EQ(firedIds(), std::vector<std::string>{"Slow"});
    engine.join();
}

TEST_F(CronSchedulerTest, WallClockStepsForwardFireOnceOrNotAtAll) {
    load({{"Minute", "* * * * *"}, {"Daily", "TZ=Etc/UTC 0 11 * * *"}});
    // Ten minutes skipped: each entry due in them fires once, not once per minute missed.
    clock_.setWall(kStart + 10min);
    ASSERT_TRUE(waitFired(1));
    settle();
    EXPECT_EQ(firedIds(), std::vector<std::string>{"Minute"});
    // A correction of more than three hours makes nothing up, not even the 11:00 it passed.
    clock_.setWall(kStart + 5h);
    settle();
    EXPECT_EQ(firedIds().size(), 1u);
    EXPECT_EQ(scheduler_->entries()[1].next, kStart - 30s + 25h) << "tomorrow's 11:00";
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(2));
}

TEST_F(CronSchedulerTest, WallClockStepsBackRepeatOnlyWhatFollowsTheClock) {
    load({{"Fixed", "TZ=Etc/UTC 1 10 * * *"}, {"Minute", "* * * * *"}});
    clock_.advance(40s);  // 10:01:10: both fired
    ASSERT_TRUE(waitFired(2));
    // Back half an hour: the fixed time is not repeated today, the minute entry follows the clock.
    clock_.setWall(kStart - 30min);
    ASSERT_TRUE(waitNext(1, kStart - 30min + 30s));
    EXPECT_EQ(scheduler_->entries()[0].next, kStart + 30s + 24h);
    clock_.advance(60s);
    ASSERT_TRUE(waitFired(3));
    for (std::size_t minute = 1; minute <= 31; ++minute) {
        clock_.advance(60s);
        ASSERT_TRUE(waitFired(3 + minute));
    }
    settle();
    auto ids = firedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Fixed"), 1);
    // Back a day: a correction, after which the fixed time fires again.
    clock_.setWall(kStart - 24h);
    ASSERT_TRUE(waitNext(0, kStart + 30s - 24h));
    clock_.advance(40s);
    ASSERT_TRUE(waitFired(36));
    settle();
    ids = firedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Fixed"), 2);
}

TEST_F(CronSchedulerTest, StopWaitsForFiringsUnderWay) {
    load({{"Slow", "* * * * *"}});
    block("Slow");
    clock_.advance(30s);
    ASSERT_TRUE(waitFired(1));
    std::thread releaser([this] {
        std::this_thread::sleep_for(100ms);
        release();
    });
    scheduler_->stop();
    EXPECT_TRUE(scheduler_->waitIdle(0ms)) << "stop returned before the firing ended";
    releaser.join();
    clock_.advance(60s);
    settle();
    EXPECT_EQ(firedIds().size(), 1u) << "nothing fires after stop";
}

}  // namespace
}  // namespace vyrn::automation
