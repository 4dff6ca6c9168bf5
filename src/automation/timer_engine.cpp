#include "automation/timer_engine.hpp"

#include "automation/rule_groups.hpp"
#include "automation/timer_resume.hpp"
#include "db/stored_timer_queue.hpp"
#include "db/timers.hpp"
#include "nx/generic_events.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

using platform::logDebug;

namespace {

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
      jobs_(limits) {
    queue_.observeChanges([this](const std::vector<QueuedEntry>& entries) { storeEntries(entries); });
}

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

void TimerEngine::start(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
                        std::function<void()> atShutdown) {
    tasks.add(2);
    // The passes count from now, not from whenever the thread gets going.
    const auto begin = clock_.steadyNow();
    {
        std::lock_guard lock(loopMutex_);
        begin_ = begin;
    }
    resume();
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

void TimerEngine::join() {
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

void TimerEngine::addTimerEvent(timerRule entry) {
    std::optional<std::int64_t> due;
    if (entry.Counter >= 0) due = nextPassAtMs() + entry.Counter * 1000;
    queue_.add(std::move(entry), due);
}

std::int64_t TimerEngine::nextPassAtMs() const {
    using namespace std::chrono;
    const auto now = clock_.steadyNow();
    // Before the loop runs, passes come when runPass is called: the next one counts as now.
    auto next = now;
    {
        std::lock_guard lock(loopMutex_);
        if (begin_ && now >= *begin_) next = *begin_ + (now - *begin_) / kPassInterval * kPassInterval + kPassInterval;
    }
    return duration_cast<milliseconds>((clock_.wallNow() + (next - now)).time_since_epoch()).count();
}

void TimerEngine::storeEntries(const std::vector<QueuedEntry>& entries) {
    // With the setting off the database is not even asked: the queue lives in memory only.
    if (resuming_) db::storeTimerQueue(database_, storedEntriesOf(entries));
}

void TimerEngine::setResumeAfterRestart(bool on) {
    queue_.withEntries([&](const std::vector<QueuedEntry>& entries) {
        db::setResumeTimers(database_, on, storedEntriesOf(entries));
        resuming_ = on;
    });
}

void TimerEngine::storeQueueAfterRestore() {
    queue_.withEntries([&](const std::vector<QueuedEntry>& entries) {
        const bool on = db::resumeTimersEnabled(database_);
        db::setResumeTimers(database_, on, storedEntriesOf(entries));
        resuming_ = on;
    });
}

void TimerEngine::keepUnapplied(const std::vector<timerRule>& unapplied) {
    if (!resuming_ || unapplied.empty()) return;
    // Stored ahead of the queue, overdue, a millisecond apart in the order they fired and before
    // anything the queue holds, so the next start applies them first and in that order.
    std::int64_t before =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.wallNow().time_since_epoch()).count();
    queue_.withEntries([&](const std::vector<QueuedEntry>& entries) {
        for (const auto& queued : entries) {
            if (queued.dueAtMs) before = std::min(before, *queued.dueAtMs);
        }
        std::vector<QueuedEntry> kept;
        for (std::size_t i = 0; i < unapplied.size(); ++i) {
            kept.push_back({unapplied[i], before - static_cast<std::int64_t>(unapplied.size() - i)});
        }
        kept.insert(kept.end(), entries.begin(), entries.end());
        db::storeTimerQueue(database_, storedEntriesOf(kept));
    });
    platform::logInfo("Timer actions kept for the next start", {{"kept", unapplied.size()}});
}

void TimerEngine::resume() {
    resuming_ = db::resumeTimersEnabled(database_);
    if (!resuming_) return;
    const auto wallNow = clock_.wallNow();
    const auto queued = clock_.steadyNow();
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(wallNow.time_since_epoch()).count();
    ResumePlan plan = planResume(db::getStoredTimerQueue(database_), nowMs);
    if (plan.overdue.empty() && plan.pending.empty()) return;
    platform::logInfo("Resuming stored timer queue",
                      {{"overdue", plan.overdue.size()}, {"pending", plan.pending.size()}});
    // The overdue rows leave the store in the same transaction as the pending ones join the queue.
    queue_.load(std::move(plan.pending));
    std::vector<Job> jobs;
    for (auto& entry : plan.overdue) {
        logDebug("Applying overdue timer event",
                 {{"timerId", entry.rule.TimerId}, {"ruleGroup", entry.rule.ruleGroup()}, {"dueAtMs", *entry.dueAtMs}});
        jobs.push_back({Applied::Kind::Resumed, std::move(entry.rule), queued});
    }
    enqueue(std::move(jobs));
}

void TimerEngine::triggerTimer(std::string_view timerId, TriggerOrigin origin) {
    const OriginTexts& texts = textsFor(origin);
    if (texts.received) logDebug(texts.received, {{"timerId", timerId}});
    db::Timer timer = db::getTimer(database_, timerId);
    if (timer.TimerId.empty()) {
        if (texts.notFound) platform::logError(texts.notFound, {{"timerId", timerId}});
        return;
    }
    const auto queued = clock_.steadyNow();
    TriggerOutcome outcome = queue_.trigger(
        timer,
        [&](const TriggerOutcome& result) {
            // Queued before the lock goes, so a pass cannot hand a start entry to the applier ahead
            // of its notification.
            std::vector<Job> notifications;
            for (const auto& entry : result.added) {
                if (!entry.isStop()) notifications.push_back({Applied::Kind::StartNotification, entry, queued});
            }
            enqueue(std::move(notifications));
        },
        nextPassAtMs());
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

void TimerEngine::runPass() {
    const auto queued = clock_.steadyNow();
    queue_.pass([&](const std::vector<timerRule>& fired) {
        std::vector<Job> jobs;
        for (const auto& entry : fired) jobs.push_back({Applied::Kind::Fired, entry, queued});
        enqueue(std::move(jobs));
    });
}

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
        while (nextPass <= now) {
            runPass();
            nextPass += kPassInterval;
        }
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
        stopping_ = true;
    }
    jobsChanged_.notify_all();
}

void TimerEngine::applier(const platform::CancelToken& shutdown) {
    for (;;) {
        Job job;
        bool took = false;
        std::size_t expired = 0;
        std::vector<timerRule> unapplied;
        {
            std::unique_lock lock(jobsMutex_);
            jobsChanged_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_ || shutdown.cancelled()) {
                if (!jobs_.empty()) {
                    platform::logWarn("Timer actions not carried out at shutdown", {{"pending", jobs_.size()}});
                }
                for (const auto& waiting : jobs_.jobs()) {
                    if (waiting.kind == Applied::Kind::Fired || waiting.kind == Applied::Kind::Resumed) {
                        unapplied.push_back(waiting.entry);
                    }
                }
                lock.unlock();
                keepUnapplied(unapplied);
                return;
            }
            auto next = jobs_.pop(clock_.steadyNow(), expired);
            if (next) {
                job = std::move(*next);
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
        apply(job, started);
        AppliedObserver observer;
        {
            std::lock_guard lock(jobsMutex_);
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
    nx::VmsClient vms = makeClient_();
    switch (job.kind) {
        case Applied::Kind::StartNotification:
            nx::sendNxGenericEventNotification(vms, kTimerEventType, job.entry.TimerId, "start");
            return;
        case Applied::Kind::StopNotification:
            nx::sendNxGenericEventNotification(vms, kTimerEventType, job.entry.TimerId, "stop");
            return;
        case Applied::Kind::Fired:
        case Applied::Kind::Resumed: {
            const std::string group = job.entry.ruleGroup();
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
            recentActions_.add(job.entry.TimerId,
                               job.kind == Applied::Kind::Resumed ? "Apply Rule Group (resumed)" : "Apply Rule Group",
                               group, true);
            return;
        }
        case Applied::Kind::ServerRefresh: nx::refreshLocalServerInfo(vms); return;
    }
}

bool TimerEngine::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(jobsMutex_);
    return jobsChanged_.wait_for(lock, timeout, [&] { return jobs_.empty() && !applying_; });
}

void TimerEngine::observeApplied(AppliedObserver observer) {
    std::lock_guard lock(jobsMutex_);
    observer_ = std::move(observer);
}

}  // namespace vyrn::automation
