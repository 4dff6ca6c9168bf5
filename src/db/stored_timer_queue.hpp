// The stored timer queue (table timerQueue): while the setting "ResumeTimersAfterRestart" is
// "true", the timer engine keeps a copy of its queue here, each entry with the wall-clock time it
// falls due, so that running timers go on after a restart. The rows are the queue in its order;
// every write replaces them all in one transaction, together with the setting when it changes.
// Only the database is touched here. Failures end the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"

namespace vyrn::db {

// One stored queue entry.
struct StoredTimerEntry {
    std::string RuleID;   // as the queue has it: the rule group, with "_stop" for a stop entry
    std::string TimerId;  // empty for the raw queue request's entries
    bool Retrigger = false;
    // When it falls due, in milliseconds since 1970-01-01 UTC; none for an entry that never fires
    // (a negative counter).
    std::optional<std::int64_t> DueAtMs;
    std::int64_t Counter = 0;  // the counter when stored; what an entry that never fires keeps

    bool operator==(const StoredTimerEntry&) const = default;
};

// True when the setting "ResumeTimersAfterRestart" reads "true".
bool resumeTimersEnabled(Database& db);

// The stored entries in queue order.
std::vector<StoredTimerEntry> getStoredTimerQueue(Database& db);

// Replaces the stored entries with `entries` while the setting is on; with it off nothing is
// written. The setting is read again inside the transaction, so a concurrent switch-off is never
// undone.
void storeTimerQueue(Database& db, const std::vector<StoredTimerEntry>& entries);

// Sets "ResumeTimersAfterRestart" to "true" (on) or "false", and in the same transaction replaces
// the stored entries with `entries` when on, or removes them all when off.
void setResumeTimers(Database& db, bool on, const std::vector<StoredTimerEntry>& entries);

}  // namespace vyrn::db
