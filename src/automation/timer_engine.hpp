// The timer engine: the queue, the loop that counts it down once a second by the clock, and the
// one applier task that makes the VMS calls of whatever fired, one after another, in firing order.
// The loop never waits for the VMS, so a slow or absent VMS delays the calls, not the countdown;
// the work waiting for the applier stays within the bounds of applier_queue.hpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "automation/applier_queue.hpp"
#include "automation/recent_actions.hpp"
#include "automation/timer_queue.hpp"
#include "db/database.hpp"
#include "nx/vms_client.hpp"
#include "platform/clock.hpp"
#include "platform/sync.hpp"

namespace vyrn::automation {

// Who triggered a timer; it selects the log records.
enum class TriggerOrigin { PageButton, VmsCallback, Schedule };

class TimerEngine {
public:
    using ClientFactory = std::function<nx::VmsClient()>;

    // What the applier finished, for measurements: the job and when it was handed over.
    struct Applied {
        using Kind = ApplierJob::Kind;
        Kind kind;
        timerRule entry;
        platform::Clock::SteadyTime queued;
        platform::Clock::SteadyTime started;
    };
    using AppliedObserver = std::function<void(const Applied&)>;

    // The timers are read from `database`, what the applier applies goes to `recentActions`, and
    // the applier's VMS clients come from `makeClient` (by default of the settings stored in
    // `database`). `limits` bound the work waiting for the applier (applier_queue.hpp).
    TimerEngine(db::Database& database, RecentActionsLog& recentActions,
                const platform::Clock& clock = platform::systemClock(), ClientFactory makeClient = {},
                ApplierLimits limits = {});
    ~TimerEngine();
    TimerEngine(const TimerEngine&) = delete;
    TimerEngine& operator=(const TimerEngine&) = delete;

    // Starts the loop (a pass every second, the server identity refreshed every minute) and the
    // applier; both count themselves in `tasks` and end when `shutdown` is cancelled (the loop
    // notices within a second) or the engine goes. When the loop ends for the shutdown it runs
    // `atShutdown` before it counts itself out, so what that waits for is over before `tasks` is.
    void start(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
               std::function<void()> atShutdown = {});

    // Joins the loop and the applier once they have ended (after the shutdown token's tasks are
    // done), so the process ends with no thread of its own left.
    void join();

    // addTimerEvent: appends an entry (the raw queue request); nothing is sent.
    void addTimerEvent(timerRule entry);
    // Starts or retriggers a timer by its stored definition; the "start" notifications go to the
    // applier at once, ahead of anything the timer's entries make it do.
    void triggerTimer(std::string_view timerId, TriggerOrigin origin);

    // One pass now (the loop's work each second): the fired entries go to the applier.
    void runPass();

    std::vector<timerRule> snapshot() const { return queue_.snapshot(); }
    bool isRunning(std::string_view timerId) const { return queue_.isRunning(timerId); }

    // Blocks until the applier has nothing left to do, or the timeout (real time) ran out; true
    // when idle. For tests and measurements.
    bool waitIdle(std::chrono::milliseconds timeout);
    void observeApplied(AppliedObserver observer);

private:
    using Job = ApplierJob;
    void enqueue(std::vector<Job> jobs);
    void loop(const platform::CancelToken& shutdown, platform::Clock::SteadyTime begin);
    void applier(const platform::CancelToken& shutdown);
    // Carries the job out; `now` tells whether its notification is still news.
    void apply(const Job& job, platform::Clock::SteadyTime now);

    db::Database& database_;
    RecentActionsLog& recentActions_;
    const platform::Clock& clock_;
    ClientFactory makeClient_;
    TimerQueue queue_;

    // The loop's own stop, for an engine that goes before the shutdown token is cancelled.
    std::mutex loopMutex_;
    std::condition_variable loopChanged_;
    bool loopStop_ = false;

    mutable std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    ApplierQueue jobs_;
    bool applying_ = false;
    bool stopping_ = false;
    AppliedObserver observer_;
    std::vector<std::thread> threads_;
};

}  // namespace vyrn::automation
