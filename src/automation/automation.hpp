// What the workflows and the engines share for the program's life: the database they work on, the
// lock their store writes take, the recent actions log, the creations of the callback rule, the
// timer engine and the cron scheduler (whose firings run executeSchedule). The application object
// owns one; a test builds its own on its own database and clock, and starts the engines only when
// it needs their loops.
#pragma once

#include <functional>
#include <mutex>

#include "automation/applier_queue.hpp"
#include "automation/callback_rule_creations.hpp"
#include "automation/cron_scheduler.hpp"
#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "db/database.hpp"
#include "nx/vms_client.hpp"
#include "platform/clock.hpp"
#include "platform/sync.hpp"

namespace vyrn::automation {

class Automation {
public:
    using ClientFactory = std::function<nx::VmsClient()>;

    // The engines take their time from `clock` and their VMS clients from `makeClient` (by
    // default, a client of the settings stored in `database`); `limits` bound the timer engine's
    // waiting work.
    explicit Automation(db::Database& database, const platform::Clock& clock = platform::systemClock(),
                        ClientFactory makeClient = {}, ApplierLimits limits = {});
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    db::Database& database() const { return database_; }
    // The clock the engines run on and the workflows record their times by.
    const platform::Clock& clock() const { return clock_; }
    // A VMS client as the engines make theirs.
    nx::VmsClient makeClient() const { return makeClient_(); }

    // Held while rule groups, timers or schedules are written. Never held across a VMS request:
    // two workflows may interleave their VMS requests, never their statements.
    [[nodiscard]] std::unique_lock<std::mutex> lockWrites() { return std::unique_lock(writes_); }

    RecentActionsLog& recentActions() { return recentActions_; }
    CallbackRuleCreations& callbackRuleCreations() { return callbackRuleCreations_; }
    TimerEngine& timers() { return timers_; }
    CronScheduler& cron() { return cron_; }

    // Start-up: the timer engine's loop (a pass every second, the server identity every minute)
    // and its applier, which count themselves in `tasks` and end when `shutdown` is cancelled;
    // then the cron scheduler with the stored schedules. The cron scheduler takes no firing once
    // `shutdown` is cancelled, and the timer loop, seeing it within a second, stops the cron
    // scheduler on its way out: the firings under way are over before `tasks` is done.
    void start(const platform::CancelToken& shutdown, platform::WaitGroup& tasks);
    // Once the shutdown's tasks are done (the timer loop has ended): joins the engines' threads
    // (the cron scheduler's are already joined by then; stopping it again is harmless).
    void join();

    // Loads the stored schedules into the cron scheduler in place of the loaded ones
    // (loadSchedulesFromDatabase): after every change of the schedules and after a restore.
    void loadSchedules();

private:
    db::Database& database_;
    const platform::Clock& clock_;
    ClientFactory makeClient_;
    std::mutex writes_;
    RecentActionsLog recentActions_;
    CallbackRuleCreations callbackRuleCreations_;
    TimerEngine timers_;
    // Last: it goes first, joining its firings, which use the members above.
    CronScheduler cron_;
};

}  // namespace vyrn::automation
