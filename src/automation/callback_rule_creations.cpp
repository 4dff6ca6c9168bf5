/*
 * Decides by a counter and a busy flag, both under one mutex, whether a caller may start a
 * creation.
 */
#include "automation/callback_rule_creations.hpp"

namespace vyrn::automation {

CallbackRuleCreations::Ticket CallbackRuleCreations::beforeRead() {
    std::lock_guard lock(mutex_);
    return {started_, busy_};
}

std::optional<CallbackRuleCreations::Slot> CallbackRuleCreations::tryStart(Ticket ticket) {
    std::lock_guard lock(mutex_);
    // A ticket with started 3 is refused once another creation has raised the counter to 4, even
    // if that one has finished.
    if (ticket.busy || busy_ || started_ != ticket.started) return std::nullopt;
    ++started_;
    busy_ = true;
    return std::optional<Slot>(std::in_place, *this);
}

void CallbackRuleCreations::finish() {
    std::lock_guard lock(mutex_);
    busy_ = false;
}

}  // namespace vyrn::automation
