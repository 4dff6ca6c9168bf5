/*
 * Keeps the entries of running timers in one vector, in the order they were appended, and counts
 * them down pass by pass. A trigger appends a start and a stop entry per group, and a pass removes
 * those that reach their turn and returns them. Every access holds mutex_, and each change of
 * which entries are held is reported to the observer under that lock.
 */
#include "automation/timer_queue.hpp"

#include <algorithm>

namespace vyrn::automation {

namespace {
// Appended by triggerLocked and cut off again by ruleGroup: "Lobby_stop" applies the group
// "Lobby".
constexpr std::string_view kStopSuffix = "_stop";
}

bool timerRule::isStop() const { return std::string_view(RuleID).ends_with(kStopSuffix); }

std::string timerRule::ruleGroup() const {
    return isStop() ? RuleID.substr(0, RuleID.size() - kStopSuffix.size()) : RuleID;
}

void TimerQueue::observeChanges(ChangeObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// The caller must hold mutex_. The observer must not call back into the queue, as the mutex is not
// recursive.
void TimerQueue::changed() const {
    if (observer_) observer_(entries_);
}

void TimerQueue::add(timerRule entry, std::optional<std::int64_t> dueAtMs) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(entry), dueAtMs});
    changed();
}

void TimerQueue::load(std::vector<QueuedEntry> entries) {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries) entries_.push_back(std::move(entry));
    changed();
}

// The caller must hold mutex_, so that the check for running entries and their replacement are one
// step.
TriggerOutcome TimerQueue::triggerLocked(const db::Timer& timer, std::optional<std::int64_t> firstPassAtMs) {
    TriggerOutcome outcome;
    auto mine = [&](const QueuedEntry& queued) { return queued.rule.TimerId == timer.TimerId; };
    if (std::any_of(entries_.begin(), entries_.end(), mine)) {
        if (!timer.Retrigger) {
            outcome.kind = TriggerOutcome::Kind::Ignored;
            return outcome;
        }
        outcome.kind = TriggerOutcome::Kind::Retriggered;
        std::erase_if(entries_, mine);
    }
    for (const auto& group : timer.RulesGroups) {
        if (group.Start) outcome.added.push_back({0, group.RuleGroup, timer.TimerId, timer.Retrigger});
        if (group.Stop) {
            outcome.added.push_back(
                {timer.durationSeconds(), group.RuleGroup + std::string(kStopSuffix), timer.TimerId, timer.Retrigger});
        }
    }
    for (const auto& entry : outcome.added) {
        // A negative counter never fires, so it falls due at no time.
        std::optional<std::int64_t> due;
        // With the first pass at 10000 and a duration of 5 seconds, the start entry falls due at
        // 10000 and the stop entry at 15000.
        if (firstPassAtMs && entry.Counter >= 0) due = *firstPassAtMs + entry.Counter * 1000;
        entries_.push_back({entry, due});
    }
    // A retrigger is reported even if the timer now has no groups, because its old entries have
    // gone.
    if (outcome.kind == TriggerOutcome::Kind::Retriggered || !outcome.added.empty()) changed();
    return outcome;
}

std::vector<timerRule> TimerQueue::passLocked() {
    // Walked from the last entry to the first; what fires is taken out in one sweep afterwards, so
    // a pass stays linear however many entries fire.
    std::vector<timerRule> fired;
    std::vector<bool> firing(entries_.size(), false);
    for (std::size_t i = entries_.size(); i-- > 0;) {
        timerRule& entry = entries_[i].rule;
        // The check comes before the decrease, so a counter of 2 goes to 1, then 0, and fires on
        // the third pass.
        if (entry.Counter != 0) {
            // A negative counter stays negative and never fires.
            if (entry.Counter > 0) --entry.Counter;
            continue;
        }
        firing[i] = true;
        fired.push_back(std::move(entry));
    }
    if (fired.empty()) return fired;
    std::size_t kept = 0;
    // Closes the gaps while keeping the order: if B of A, B, C, D fires, C and D each move down
    // one place and the size becomes 3. Fired entries were moved from above, so they are skipped
    // unread.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (firing[i]) continue;
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
    changed();
    return fired;
}

std::vector<timerRule> TimerQueue::snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<timerRule> entries;
    entries.reserve(entries_.size());
    for (const auto& queued : entries_) entries.push_back(queued.rule);
    return entries;
}

bool TimerQueue::isRunning(std::string_view timerId) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const QueuedEntry& queued) { return queued.rule.TimerId == timerId; });
}

}  // namespace vyrn::automation
