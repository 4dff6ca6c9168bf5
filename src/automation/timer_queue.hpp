// The timer queue: the entries that running timers (and the raw queue request) wait on, counted
// down once a second. Pure bookkeeping under one lock; what fires is handed to the caller, which
// makes the VMS calls elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/timers.hpp"

namespace vyrn::automation {

// One queue entry.
struct timerRule {
    std::int64_t Counter = 0;  // passes still to go before it fires; a negative one never fires
    std::string RuleID;        // the rule group; with "_stop" appended for a stop entry
    std::string TimerId;       // the timer that added it; empty for the raw queue request
    bool Retrigger = false;    // copied from the timer when added; shown by the pages

    bool isStop() const;
    // The rule group the entry applies: RuleID without its "_stop".
    std::string ruleGroup() const;
};

// An entry as the queue holds it: with the time it falls due, for the stored copy of the queue.
struct QueuedEntry {
    timerRule rule;
    // Milliseconds since 1970-01-01 UTC; none for an entry that never fires (a negative counter)
    // or whose adder gave no time.
    std::optional<std::int64_t> dueAtMs;
};

// What triggering a timer did.
struct TriggerOutcome {
    enum class Kind { Ignored, Started, Retriggered };
    Kind kind = Kind::Started;
    std::vector<timerRule> added;  // in the order appended
};

class TimerQueue {
public:
    // Called with every entry, under the lock, after each change of which entries the queue
    // holds (an entry added, a trigger's entries replaced or added, a pass that fired), so that
    // what it records is always the queue as it is. Not after a pass that only counted down.
    using ChangeObserver = std::function<void(const std::vector<QueuedEntry>&)>;
    void observeChanges(ChangeObserver observer);

    // Appends one entry, falling due at `dueAtMs` when given.
    void add(timerRule entry, std::optional<std::int64_t> dueAtMs = std::nullopt);
    // Appends entries (resumed ones, in queue order).
    void load(std::vector<QueuedEntry> entries);

    // Runs `work` with every entry, under the lock, so that nothing changes the queue meanwhile.
    template <class Work>
    void withEntries(Work work) const {
        std::lock_guard lock(mutex_);
        work(entries_);
    }

    // Starts or retriggers the timer of this definition (TimerId not empty), atomically: when it
    // is running and may not be retriggered, nothing changes; when it may, its entries go first.
    // Then, per group in stored order, a start entry (counter 0) and a stop entry (counter = the
    // duration). `whileLocked` sees the outcome before the lock is released, so what it queues
    // elsewhere comes before anything a later pass hands out. With `firstPassAtMs` (the time of
    // the next pass) each entry falls due at that pass plus its counter in seconds.
    template <class WhileLocked>
    TriggerOutcome trigger(const db::Timer& timer, WhileLocked whileLocked,
                           std::optional<std::int64_t> firstPassAtMs = std::nullopt) {
        std::lock_guard lock(mutex_);
        TriggerOutcome outcome = triggerLocked(timer, firstPassAtMs);
        whileLocked(outcome);
        return outcome;
    }

    // One pass, from the last entry to the first: a counter other than 0 is decreased; an entry
    // at 0 fires and leaves the queue. The fired entries in firing order (last appended first).
    // `whileLocked` receives them before the lock is released.
    template <class WhileLocked>
    std::vector<timerRule> pass(WhileLocked whileLocked) {
        std::lock_guard lock(mutex_);
        std::vector<timerRule> fired = passLocked();
        whileLocked(fired);
        return fired;
    }
    std::vector<timerRule> pass() {
        return pass([](const std::vector<timerRule>&) {});
    }

    // A copy of every entry in queue order.
    std::vector<timerRule> snapshot() const;
    bool isRunning(std::string_view timerId) const;

private:
    TriggerOutcome triggerLocked(const db::Timer& timer, std::optional<std::int64_t> firstPassAtMs);
    std::vector<timerRule> passLocked();
    void changed() const;

    mutable std::mutex mutex_;
    std::vector<QueuedEntry> entries_;
    ChangeObserver observer_;
};

}  // namespace vyrn::automation
