/*
 * Keeps a bounded list of actions in memory, newest first, with mutex_ guarding both the list and
 * its capacity. The on/off switch and the limit are stored as settings: the switch is read at each
 * add, the limit is copied into the capacity by initialize and setMaxRecentActions.
 */
#include "automation/recent_actions.hpp"

#include <charconv>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/log.hpp"
#include "platform/time_text.hpp"

namespace vyrn::automation {

void RecentActionsLog::add(std::string_view timerId, std::string_view action, std::string_view ruleGroup,
                           bool success) {
    // The setting is read before the lock is taken.
    if (db::getSetting(*database_, db::keys::kRecentActionsLogging) != "true") {
        platform::logDebug("Recent actions logging is disabled");
        return;
    }
    RecentAction entry{platform::localTimestamp(clock_->wallNow()), std::string(timerId), std::string(action),
                       std::string(ruleGroup), success};
    std::size_t total = 0;
    {
        std::lock_guard lock(mutex_);
        // Trimming follows the insert, so a capacity of 0 leaves the list empty. After a cut from
        // 20 to 5, the next add grows a full list to 21 and drops 16.
        entries_.push_front(std::move(entry));
        while (static_cast<std::int64_t>(entries_.size()) > capacity_) entries_.pop_back();
        total = entries_.size();
    }
    platform::logDebug("Logged recent action", {{"timerId", timerId},
                                                {"action", action},
                                                {"ruleGroup", ruleGroup},
                                                {"success", success},
                                                {"totalActions", total}});
}

std::vector<RecentAction> RecentActionsLog::newest(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    // A limit above the size is cut to it: 50 with 3 entries held returns 3.
    auto end = entries_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, entries_.size()));
    return {entries_.begin(), end};
}

void RecentActionsLog::setCapacity(std::int64_t capacity) {
    std::lock_guard lock(mutex_);
    // A negative capacity counts as 0. Entries already held stay until the next add trims them.
    capacity_ = std::max<std::int64_t>(capacity, 0);
}

std::int64_t RecentActionsLog::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void RecentActionsLog::initialize() {
    db::Database& database = *database_;
    // Defaults are written only where the setting reads as empty, so a stored "false" survives a
    // restart.
    if (db::getSetting(database, db::keys::kRecentActionsLogging).empty())
        db::createSetting(database, db::keys::kRecentActionsLogging, "true");
    if (db::getSetting(database, db::keys::kMaxRecentActions).empty())
        db::createSetting(database, db::keys::kMaxRecentActions, "20");
    // The capacity is set before the first add, which trims by it.
    setCapacity(getMaxRecentActions(database));
    add("System", "Recent Actions Logging Initialized", "System", true);
    platform::logInfo(
        "Recent actions logging initialized",
        {{"enabled", db::getSetting(database, db::keys::kRecentActionsLogging)}, {"maxActions", capacity()}});
}

void RecentActionsLog::setMaxRecentActions(std::int64_t limit) {
    setCapacity(limit);
    db::createSetting(*database_, db::keys::kMaxRecentActions, std::to_string(limit));
}

std::int64_t getMaxRecentActions(db::Database& database) {
    std::string text = db::getSetting(database, db::keys::kMaxRecentActions);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "20x" gives the default, while "0" is accepted and keeps
    // nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return RecentActionsLog::kDefaultCapacity;
    }
    return value;
}

}  // namespace vyrn::automation
