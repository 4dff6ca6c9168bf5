#include "automation/timer_queue.hpp"

#include <algorithm>

namespace vyrn::automation {

namespace {
constexpr std::string_view kStopSuffix = "_stop";
}

bool timerRule::isStop() const { return std::string_view(RuleID).ends_with(kStopSuffix); }

std::string timerRule::ruleGroup() const {
    return isStop() ? RuleID.substr(0, RuleID.size() - kStopSuffix.size()) : RuleID;
}

void TimerQueue::add(timerRule entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

TriggerOutcome TimerQueue::triggerLocked(const db::Timer& timer) {
    TriggerOutcome outcome;
    auto mine = [&](const timerRule& entry) { return entry.TimerId == timer.TimerId; };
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
    entries_.insert(entries_.end(), outcome.added.begin(), outcome.added.end());
    return outcome;
}

std::vector<timerRule> TimerQueue::passLocked() {
    std::vector<timerRule> fired;
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].Counter != 0) {
            // A negative counter stays negative and never fires.
            if (entries_[i].Counter > 0) --entries_[i].Counter;
            continue;
        }
        fired.push_back(std::move(entries_[i]));
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return fired;
}

std::vector<timerRule> TimerQueue::snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool TimerQueue::isRunning(std::string_view timerId) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const timerRule& e) { return e.TimerId == timerId; });
}

}  // namespace vyrn::automation
