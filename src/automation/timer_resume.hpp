// Resuming the timer queue after a restart: the queue's entries as the store keeps them, and the
// pure split of the stored entries, at start-up, into those whose time has passed (applied at
// once, in the order the loop would have fired them) and those still counting down.
#pragma once

#include <cstdint>
#include <vector>

#include "automation/timer_queue.hpp"
#include "db/stored_timer_queue.hpp"

namespace vyrn::automation {

std::vector<db::StoredTimerEntry> storedEntriesOf(const std::vector<QueuedEntry>& entries);

struct ResumePlan {
    // Due at or before now, in firing order: the earliest due first, and of those due together
    // the last in the queue first, as one pass of the loop fires them.
    std::vector<QueuedEntry> overdue;
    // Still counting down, in queue order, each counter set so that a loop started now fires it
    // on the pass nearest its time (the first at the earliest); entries that never fire keep
    // their counters.
    std::vector<QueuedEntry> pending;
};

// Splits the stored entries (in queue order) at `nowMs` (milliseconds since 1970-01-01 UTC). The
// entries keep their stored times.
ResumePlan planResume(const std::vector<db::StoredTimerEntry>& stored, std::int64_t nowMs);

}  // namespace vyrn::automation
