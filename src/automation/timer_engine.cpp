/*
 * Runs timers on two threads. One loop wakes on whole seconds, counts the queue down and turns
 * what fired into jobs; the other takes the jobs one at a time and makes the VMS calls. Triggers
 * come in on the caller's thread, change the queue and hand over their start notifications through
 * the same job list. The queue has its own lock and the job list is guarded by jobsMutex_, which
 * also covers the stopping and applying flags and the observer. No VMS call is made under either
 * lock.
 */
#include "automation/timer_engine.hpp"

#include "automation/rule_groups.hpp"
#include "db/timers.hpp"
#include "nx/generic_events.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

using platform::logDebug;

namespace {

// The saving and deleting of timers in timers.cpp passes the same string when it makes and removes
// the notification rules, so the two must stay equal.
constexpr std::string_view kTimerEventType = "timer";
constexpr std::chrono::seconds kPassInterval{1};
constexpr std::chrono::minutes kServerRefreshInterval{1};

// The records a trigger writes, per origin.
struct OriginTexts {
    const char* received;  // before anything else; null for none
    const char* notFound;  // null for none
    const char* ignoring;
    const char* retriggering;
    const char* suffix;  // after "Added start/stop timer event"
};

const OriginTexts& textsFor(TriggerOrigin origin) {
    static const OriginTexts kPage{nullptr, nullptr,
                                   "Timer already running and not retriggerable, ignoring enable request",
                                   "Retriggering timer", ""};
    static const OriginTexts kCallback{"Timer callback received", "Timer not found",
                                       "Timer already running and not retriggerable, ignoring callback",
                                       "Retriggering timer from callback", " from callback"};
    static const OriginTexts kSchedule{nullptr, "Timer not found when triggering from schedule",
                                       "Timer already running and not retriggerable, ignoring schedule trigger",
                                       "Retriggering timer from schedule", " from schedule"};
    switch (origin) {
        case TriggerOrigin::PageButton: return kPage;
        case TriggerOrigin::VmsCallback: return kCallback;
        case TriggerOrigin::Schedule: return kSchedule;
    }
    return kPage;
}

// Notifications that waited past the age limit go unsent: shown hours late they would mislead.
constexpr std::string_view kStaleNotifications = "Timer notifications dropped: waiting too long for the VMS";

void warnStaleNotifications(std::size_t count, const ApplierLimits& limits) {
    platform::logWarn(kStaleNotifications, {{"dropped", count}, {"maxAgeSeconds", limits.notificationMaxAge.count()}});
}

}  // namespace

TimerEngine::TimerEngine(db::Database& database, RecentActionsLog& recentActions, const platform::Clock& clock,
                         ClientFactory makeClient, ApplierLimits limits)
    : database_(database),
      recentActions_(recentActions),
      clock_(clock),
      makeClient_(makeClient ? std::move(makeClient) : [&database] { return nx::VmsClient::fromSettings(database); }),
      jobs_(limits) {}

// Each flag is set under the mutex its waiter checks it with; otherwise a thread between its check
// and its sleep could miss the wake-up and join would hang. A job already being carried out is
// finished first, while those still waiting are left undone.
TimerEngine::~TimerEngine() {
    {
        std::lock_guard lock(loopMutex_);
        loopStop_ = true;
    }
    loopChanged_.notify_all();
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    join();
}

// Both threads keep references to `shutdown` and `tasks`, so these must outlive them. The two are
// added to `tasks` before either thread exists, so a wait on the group cannot slip through early.
// `atShutdown` is skipped when the engine is destroyed without the token being cancelled.
void TimerEngine::start(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
                        std::function<void()> atShutdown) {
    tasks.add(2);
    // The passes count from now, not from whenever the thread gets going.
    const auto begin = clock_.steadyNow();
    threads_.emplace_back([this, &shutdown, &tasks, begin, atShutdown = std::move(atShutdown)] {
        loop(shutdown, begin);
        if (atShutdown && shutdown.cancelled()) atShutdown();
        tasks.done();
    });
    threads_.emplace_back([this, &shutdown, &tasks] {
        applier(shutdown);
        tasks.done();
    });
}

// Only waits: something else must already have told the threads to end. The list is cleared, so
// the destructor's call after an explicit join finds nothing to do.
void TimerEngine::join() {
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

void TimerEngine::addTimerEvent(timerRule entry) { queue_.add(std::move(entry)); }

// Runs on the caller's thread and makes no VMS call itself. The definition is read afresh from the
// database on each trigger, so an edited duration or group list counts from the next trigger on,
// while entries already queued keep their old values.
void TimerEngine::triggerTimer(std::string_view timerId, TriggerOrigin origin) {
    const OriginTexts& texts = textsFor(origin);
    if (texts.received) logDebug(texts.received, {{"timerId", timerId}});
    db::Timer timer = db::getTimer(database_, timerId);
    if (timer.TimerId.empty()) {
        if (texts.notFound) platform::logError(texts.notFound, {{"timerId", timerId}});
        return;
    }
    const auto queued = clock_.steadyNow();
    // The callback runs inside the queue's lock, and the log records below wait until it is
    // released.
    TriggerOutcome outcome = queue_.trigger(timer, [&](const TriggerOutcome& result) {
        // Queued before the lock goes, so a pass cannot hand a start entry to the applier ahead
        // of its notification.
        std::vector<Job> notifications;
        for (const auto& entry : result.added) {
            // Stop entries get no job here; their notification goes out when they fire, in apply.
            if (!entry.isStop()) notifications.push_back({Applied::Kind::StartNotification, entry, queued});
        }
        enqueue(std::move(notifications));
    });
    switch (outcome.kind) {
        case TriggerOutcome::Kind::Ignored: logDebug(texts.ignoring, {{"timerId", timerId}}); return;
        case TriggerOutcome::Kind::Retriggered: logDebug(texts.retriggering, {{"timerId", timerId}}); break;
        case TriggerOutcome::Kind::Started: break;
    }
    for (const auto& entry : outcome.added) {
        std::string record =
            std::string(entry.isStop() ? "Added stop timer event" : "Added start timer event") + texts.suffix;
        logDebug(record, {{"timerId", timerId}, {"ruleGroup", entry.ruleGroup()}, {"seconds", entry.Counter}});
    }
}

// The jobs are queued while the queue is still locked, so two passes, or a pass and a trigger,
// cannot mix their jobs out of order.
void TimerEngine::runPass() {
    const auto queued = clock_.steadyNow();
    queue_.pass([&](const std::vector<timerRule>& fired) {
        std::vector<Job> jobs;
        for (const auto& entry : fired) jobs.push_back({Applied::Kind::Fired, entry, queued});
        enqueue(std::move(jobs));
    });
}

// Callers may hold the queue's lock here, which fixes the lock order: queue first, then
// jobsMutex_. Code holding jobsMutex_ must therefore not call into queue_. The outcome is counted
// under the lock and logged after it.
void TimerEngine::enqueue(std::vector<Job> jobs) {
    // The loop and the triggers call this: it waits for the list's lock only, never for the
    // applier, and the list stays within its bounds however long the VMS hangs.
    if (jobs.empty()) return;
    const auto now = clock_.steadyNow();
    ApplierPushOutcome outcome;
    {
        std::lock_guard lock(jobsMutex_);
        outcome = jobs_.push(std::move(jobs), now);
    }
    jobsChanged_.notify_all();
    if (outcome.superseded > 0) {
        logDebug("Timer actions replaced by later firings of the same entries", {{"replaced", outcome.superseded}});
    }
    if (outcome.expired > 0) warnStaleNotifications(outcome.expired, jobs_.limits());
    if (outcome.dropped > 0) {
        platform::logWarn("Timer actions dropped: too many waiting for the VMS",
                          {{"dropped", outcome.dropped}, {"maxJobs", jobs_.limits().maxJobs}});
    }
}

void TimerEngine::loop(const platform::CancelToken& shutdown, platform::Clock::SteadyTime begin) {
    // Passes are due on whole seconds from the start, by the clock: a pass that runs late does
    // not shift the ones after it, and seconds the loop missed are made up at once.
    auto nextPass = begin + kPassInterval;
    auto nextRefresh = begin + kServerRefreshInterval;
    auto stopped = [&] { return loopStop_ || shutdown.cancelled(); };
    for (;;) {
        {
            // The next pass is at most a second away, so a cancelled token is seen within one.
            std::unique_lock lock(loopMutex_);
            if (clock_.waitUntil(lock, loopChanged_, std::min(nextPass, nextRefresh), stopped)) break;
        }
        const auto now = clock_.steadyNow();
        // If the loop wakes 3.4 seconds after `begin` with the first pass still due, it runs the
        // passes for seconds 1, 2 and 3 here and next waits for second 4. A counter thus loses no
        // seconds to a late wake-up.
        while (nextPass <= now) {
            runPass();
            nextPass += kPassInterval;
        }
        // Unlike passes, missed refreshes are not made up: however many minutes have gone by, at
        // most one job is queued and the due time is moved past now.
        if (nextRefresh <= now) {
            bool pending = false;
            {
                std::lock_guard lock(jobsMutex_);
                pending = jobs_.holds(Applied::Kind::ServerRefresh);
            }
            // A refresh still waiting behind a slow VMS is not asked for twice.
            if (!pending) enqueue({{Applied::Kind::ServerRefresh, {}, now}});
            while (nextRefresh <= now) nextRefresh += kServerRefreshInterval;
        }
    }
    platform::logInfo("Scheduler shutting down due to context cancellation...");
    {
        std::lock_guard lock(jobsMutex_);
        // The applier's wait looks at this flag and not at the token, so an idle applier ends on a
        // cancelled token only because the loop sets the flag and wakes it.
        stopping_ = true;
    }
    jobsChanged_.notify_all();
}

void TimerEngine::applier(const platform::CancelToken& shutdown) {
    for (;;) {
        Job job;
        bool took = false;
        std::size_t expired = 0;
        {
            std::unique_lock lock(jobsMutex_);
            jobsChanged_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Checked before a job is taken, so once a stop is seen nothing more is sent, even
            // with jobs waiting. They are only counted in the log.
            if (stopping_ || shutdown.cancelled()) {
                if (!jobs_.empty()) {
                    platform::logWarn("Timer actions not carried out at shutdown", {{"pending", jobs_.size()}});
                }
                return;
            }
            // May give nothing although the list was not empty, when the waiting jobs had all
            // passed their age limit.
            auto next = jobs_.pop(clock_.steadyNow(), expired);
            if (next) {
                job = std::move(*next);
                // Set under the same lock as the pop; otherwise waitIdle could see an empty list
                // and no work in hand while this job is about to run.
                took = applying_ = true;
            }
        }
        if (expired > 0) warnStaleNotifications(expired, jobs_.limits());
        if (!took) {
            // All that waited was stale: idle now.
            jobsChanged_.notify_all();
            continue;
        }
        const auto started = clock_.steadyNow();
        // Runs without the lock, so a call that hangs holds up later jobs but not enqueue.
        apply(job, started);
        AppliedObserver observer;
        {
            std::lock_guard lock(jobsMutex_);
            // Copied so that it can be called without the lock. An observer that calls waitIdle
            // would only run into the timeout, since applying_ is still set.
            observer = observer_;
        }
        // Reported before the applier counts as idle, so waitIdle sees every report made.
        if (observer) observer({job.kind, job.entry, job.queued, started});
        {
            std::lock_guard lock(jobsMutex_);
            applying_ = false;
        }
        jobsChanged_.notify_all();
    }
}

void TimerEngine::apply(const Job& job, platform::Clock::SteadyTime now) {
    // A new client for each job, so with the default factory changed settings take effect from the
    // next job.
    nx::VmsClient vms = makeClient_();
    switch (job.kind) {
        case Applied::Kind::StartNotification:
            nx::sendNxGenericEventNotification(vms, kTimerEventType, job.entry.TimerId, "start");
            return;
        case Applied::Kind::StopNotification:
            nx::sendNxGenericEventNotification(vms, kTimerEventType, job.entry.TimerId, "stop");
            return;
        case Applied::Kind::Fired: {
            const std::string group = job.entry.ruleGroup();
            // A start entry sends nothing here, as triggerTimer has already queued its
            // notification. One put in by addTimerEvent therefore applies its group without any
            // "start" being sent.
            if (job.entry.isStop()) {
                if (!jobs_.notificationExpired(job, now)) {
                    nx::sendNxGenericEventNotification(vms, kTimerEventType, job.entry.TimerId, "stop");
                } else {
                    // The group is applied all the same: the rules must end as it says.
                    platform::logWarn(kStaleNotifications,
                                      {{"dropped", 1},
                                       {"maxAgeSeconds", jobs_.limits().notificationMaxAge.count()},
                                       {"timerId", job.entry.TimerId}});
                }
            }
            enableProfile(vms, database_, group);
            recentActions_.add(job.entry.TimerId, "Apply Rule Group", group, true);
            return;
        }
        case Applied::Kind::ServerRefresh: nx::refreshLocalServerInfo(vms); return;
    }
}

// An empty list is not enough, as the job in hand has already left it. After a stop that left jobs
// waiting the list never empties, so this returns false once the timeout is over.
bool TimerEngine::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(jobsMutex_);
    return jobsChanged_.wait_for(lock, timeout, [&] { return jobs_.empty() && !applying_; });
}

void TimerEngine::observeApplied(AppliedObserver observer) {
    std::lock_guard lock(jobsMutex_);
    observer_ = std::move(observer);
}

}  // namespace vyrn::automation
