// The timer engine's waiting work: the jobs its applier task has still to carry out, in firing
// order, kept within bounds while the VMS is slow or hung. Pure bookkeeping on the times it is
// given; the engine guards it with its own lock and makes the VMS calls.
//
// The bounds, and what happens to work beyond them:
// A resumed entry (one the stored queue held past its time over a restart) counts as a fired one
// in all of this.
// - A fired entry that repeats one still waiting (the same timer's entry for the same rule group,
//   start or stop) replaces it: the earlier is dropped, the later kept at its own place. Applying
//   a group sets each member rule to the state the group holds, so one application at the later
//   place leaves every rule as the two in a row would; the order of everything else is kept. The
//   earlier one's "stop" notification stays where it was.
// - A notification ("start" or "stop") is shown only while it is news: one that has waited longer
//   than the age limit is dropped, unsent.
// - At most maxJobs jobs wait. Past that a new notification is dropped; a new application or
//   server refresh takes the place of the oldest waiting notification, or is dropped when none
//   is left to give way.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "automation/timer_queue.hpp"
#include "platform/clock.hpp"

namespace vyrn::automation {

// One piece of work for the applier.
struct ApplierJob {
    enum class Kind {
        StartNotification,  // a triggered timer's "start" notification
        StopNotification,   // the "stop" notification of a fired stop entry whose application a later one replaced
        Fired,              // a fired entry: a stop entry's "stop" notification, then its rule group
        ServerRefresh,      // the VMS server's identity, read afresh
        Resumed,            // a stored entry found overdue at start-up: carried out as a fired one
    };
    Kind kind = Kind::Fired;
    timerRule entry;                     // empty for a server refresh
    platform::Clock::SteadyTime queued;  // when it was handed over
};

struct ApplierLimits {
    std::size_t maxJobs = 10000;                                        // jobs waiting at most, ~150 bytes each
    std::chrono::seconds notificationMaxAge = std::chrono::minutes(5);  // older notifications go unsent
};

// What a push dropped.
struct ApplierPushOutcome {
    std::size_t superseded = 0;  // waiting applications that a job of the batch repeats
    std::size_t expired = 0;     // waiting notifications past the age limit
    std::size_t dropped = 0;     // jobs over the cap: new ones, or waiting notifications that gave way
};

class ApplierQueue {
public:
    explicit ApplierQueue(ApplierLimits limits = {}) : limits_(limits) {}

    // Appends a batch (jobs handed over together, in their order) within the bounds above. The
    // jobs of one batch do not replace one another: an entry that fires twice in one pass is
    // applied twice.
    ApplierPushOutcome push(std::vector<ApplierJob> batch, platform::Clock::SteadyTime now);

    // Takes the next job to carry out, or none; notifications past the age limit are dropped on the
    // way and added to `expired`.
    std::optional<ApplierJob> pop(platform::Clock::SteadyTime now, std::size_t& expired);

    // True when the notification the job sends (its "start", or the "stop" of a stop entry) has
    // waited longer than the age limit; the applier then carries out the rest of the job alone.
    // Reads only the limits and the job.
    bool notificationExpired(const ApplierJob& job, platform::Clock::SteadyTime now) const;

    bool empty() const { return jobs_.empty(); }
    std::size_t size() const { return jobs_.size(); }
    // True when a job of this kind is waiting.
    bool holds(ApplierJob::Kind kind) const;
    // The waiting jobs in order.
    const std::deque<ApplierJob>& jobs() const { return jobs_; }
    // Fixed at construction, so also readable without the lock that guards the jobs.
    const ApplierLimits& limits() const { return limits_; }

private:
    const ApplierLimits limits_;
    std::deque<ApplierJob> jobs_;
};

}  // namespace vyrn::automation
