/*
 * Keeps the waiting jobs in one deque that push fills and pop empties from the front. A push first
 * drops outdated notifications, then withdraws applications the batch repeats, and only then
 * appends under the cap, so room freed by the first two steps is there for the new jobs. Ages are
 * measured against the time the caller passes in.
 */
#include "automation/applier_queue.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace vyrn::automation {

namespace {

using Kind = ApplierJob::Kind;

bool onlyNotifies(const ApplierJob& job) {
    return job.kind == Kind::StartNotification || job.kind == Kind::StopNotification;
}

bool applies(const ApplierJob& job) { return job.kind == Kind::Fired || job.kind == Kind::Resumed; }

}  // namespace

// True for bare notifications and for stop entries that still have a group to apply. Callers that
// drop jobs therefore test onlyNotifies first, so that an old stop entry keeps its application. A
// job exactly as old as the limit has not expired.
bool ApplierQueue::notificationExpired(const ApplierJob& job, platform::Clock::SteadyTime now) const {
    const bool notifies = onlyNotifies(job) || (applies(job) && job.entry.isStop());
    return notifies && now - job.queued > limits_.notificationMaxAge;
}

ApplierPushOutcome ApplierQueue::push(std::vector<ApplierJob> batch, platform::Clock::SteadyTime now) {
    ApplierPushOutcome outcome;
    outcome.expired =
        std::erase_if(jobs_, [&](const ApplierJob& job) { return onlyNotifies(job) && notificationExpired(job, now); });

    // Entries are told apart by timer and RuleID, which carries the group and whether it is a stop.
    std::set<std::pair<std::string, std::string>> repeated;
    // Collected before anything of the batch is queued, so the search below meets only jobs of
    // earlier pushes.
    for (const auto& job : batch) {
        if (applies(job)) repeated.emplace(job.entry.TimerId, job.entry.RuleID);
    }
    if (!repeated.empty()) {
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            if (!applies(*it) || !repeated.contains({it->entry.TimerId, it->entry.RuleID})) {
                ++it;
                continue;
            }
            ++outcome.superseded;
            // Its timer did stop then; an entry of no timer has nobody to notify about.
            if (it->entry.isStop() && !it->entry.TimerId.empty()) {
                // The job keeps its place and its queued time, so a later push or pop may still
                // drop it as too old.
                it->kind = Kind::StopNotification;
                ++it;
            } else {
                it = jobs_.erase(it);
            }
        }
    }

    for (auto& job : batch) {
        // Each job that finds the queue full adds one to dropped, whichever job is lost. With
        // maxJobs 2 and a start notification and a fired entry waiting, a new fired entry removes
        // the notification and the size stays 2.
        if (jobs_.size() >= limits_.maxJobs) {
            ++outcome.dropped;
            if (onlyNotifies(job)) continue;
            // The VMS's rules ending as the groups say outweighs a message about it.
            auto oldest = std::find_if(jobs_.begin(), jobs_.end(), onlyNotifies);
            if (oldest == jobs_.end()) continue;
            jobs_.erase(oldest);
        }
        jobs_.push_back(std::move(job));
    }
    return outcome;
}

std::optional<ApplierJob> ApplierQueue::pop(platform::Clock::SteadyTime now, std::size_t& expired) {
    while (!jobs_.empty()) {
        ApplierJob job = std::move(jobs_.front());
        jobs_.pop_front();
        // An overdue stop entry passes this test and is returned.
        if (onlyNotifies(job) && notificationExpired(job, now)) {
            ++expired;
            continue;
        }
        return job;
    }
    return std::nullopt;
}

bool ApplierQueue::holds(ApplierJob::Kind kind) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const ApplierJob& job) { return job.kind == kind; });
}

}  // namespace vyrn::automation
