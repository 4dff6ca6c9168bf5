// The recent actions log: a short list, in memory only, of what the timers and schedules applied,
// newest first. It takes entries while the setting "recentActionsLogging" reads "true" and keeps
// at most its capacity (the setting "maxRecentActions", 20 by default). The automation keeps one
// for the program's life (automation/automation.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "platform/clock.hpp"

namespace vyrn::automation {

struct RecentAction {
    std::string Timestamp;  // local time, "2026-12-14 15:04:05"
    std::string TimerId;    // the timer or schedule that acted, or "System"
    std::string Action;     // "Apply Rule Group", "Apply Targets", ...
    std::string RuleGroup;  // the group applied, the schedule's targets, or "System"
    bool Success = true;
};

class RecentActionsLog {
public:
    static constexpr std::int64_t kDefaultCapacity = 20;

    // Its settings are those of `database`.
    explicit RecentActionsLog(db::Database& database, const platform::Clock& clock = platform::systemClock())
        : database_(&database), clock_(&clock) {}

    // Start-up: stores "true" and "20" where the settings are empty, sets the capacity, and adds
    // the entry ("System", "Recent Actions Logging Initialized", "System").
    void initialize();

    // Adds an entry in front when logging is on, then cuts the list to the capacity.
    void add(std::string_view timerId, std::string_view action, std::string_view ruleGroup, bool success);
    // A copy of the newest `limit` entries.
    std::vector<RecentAction> newest(std::size_t limit) const;
    // The list is cut at the next entry, not now. A negative capacity counts as 0.
    void setCapacity(std::int64_t capacity);
    std::int64_t capacity() const;
    // Sets the capacity and stores it as "maxRecentActions".
    void setMaxRecentActions(std::int64_t limit);

private:
    db::Database* database_;
    const platform::Clock* clock_;
    mutable std::mutex mutex_;
    std::deque<RecentAction> entries_;
    std::int64_t capacity_ = kDefaultCapacity;
};

// The capacity stored in `database`; 20 when it is empty, not a whole number or negative.
std::int64_t getMaxRecentActions(db::Database& database);

}  // namespace vyrn::automation
