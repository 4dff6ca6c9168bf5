#include "db/timers.hpp"

#include <map>

#include "db/statements.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logDebug;
using platform::logError;

namespace {

// Removes the timer's rows and then its groups' rows. A failure of either does not end the
// process: it is logged and the rest goes on, since a save still writes the timer afresh.
void deleteTimerRows(std::string_view timerId, Transaction& tx) {
    // Each statement is checked by itself, so a failure on the timer table does not keep the group
    // rows from being tried.
    for (const char* sql : {"DELETE FROM timer WHERE timerId = ?", "DELETE FROM timerRuleGroup WHERE timerId = ?"}) {
        auto statement = tx.prepare(sql);
        Status status = statement ? statement->bind(1, timerId).run() : Status(statement.error());
        if (!status.ok()) logError("Error deleting timer", {{"err", status.error().text()}, {"timerId", timerId}});
    }
}

// Reads three adjacent columns from `first`: name, start, stop. The offset lets one query select
// just these (0) and another put the timer's name in front (1).
TimerRuleGroup groupFromRow(const Statement& row, int first) {
    TimerRuleGroup group;
    group.RuleGroup = row.text(first);
    group.ID = group.RuleGroup;
    group.Start = row.integer(first + 1) != 0;
    group.Stop = row.integer(first + 2) != 0;
    return group;
}

}  // namespace

void createTimer(Database& db, const Timer& t, std::string_view oldTimerId) {
    const bool renamed = !oldTimerId.empty() && oldTimerId != t.TimerId;
    Transaction tx = beginOrDie(db);
    if (renamed) {
        logDebug("Timer rename operation - finding existing NX rule",
                 {{"oldTimerId", oldTimerId}, {"newTimerId", t.TimerId}});
        deleteTimerRows(oldTimerId, tx);
    }
    deleteTimerRows(t.TimerId, tx);
    auto timer = prepareOrDie(db, "INSERT INTO timer (timerId, hr, min, sec, retrigger) VALUES (?, ?, ?, ?, ?)", &tx);
    timer.bindAll(t.TimerId, t.Hr, t.Min, t.Sec, t.Retrigger ? 1 : 0);
    runOrDie(db, timer);
    for (const auto& group : t.RulesGroups) {
        auto row =
            prepareOrDie(db, "INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES (?, ?, ?, ?)", &tx);
        row.bindAll(t.TimerId, group.RuleGroup, group.Start ? 1 : 0, group.Stop ? 1 : 0);
        runOrDie(db, row);
    }
    commitOrDie(db, tx);
}

void updateTimerScheduleTargets(Database& db, std::string_view oldTimerId, std::string_view newTimerId) {
    platform::Status status =
        runStatement(db, "UPDATE scheduleTarget SET targetId = ? WHERE targetType = 'timer' AND targetId = ?",
                     newTimerId, oldTimerId);
    if (!status.ok()) {
        logError("Error updating schedule targets for renamed timer",
                 {{"err", status.error().text()}, {"oldTimerId", oldTimerId}, {"newTimerId", newTimerId}});
        return;
    }
    logDebug("Updated schedule targets for renamed timer", {{"oldTimerId", oldTimerId}, {"newTimerId", newTimerId}});
}

std::vector<TimerRuleGroup> getProfilesForTimers(Database& db) {
    auto select = prepareOrDie(db, "SELECT DISTINCT profileID FROM profile ORDER BY profileID ASC");
    std::vector<TimerRuleGroup> groups;
    forEachRow(db, select, [&](const Statement& row) {
        TimerRuleGroup group;
        group.ID = row.text(0);
        group.RuleGroup = group.ID;
        groups.push_back(std::move(group));
    });
    return groups;
}

Timer getTimer(Database& db, std::string_view timerId) {
    Timer timer;
    {
        auto select = prepareOrDie(db, "SELECT timerId, hr, min, sec, retrigger FROM timer WHERE timerId = ? LIMIT 1");
        select.bind(1, timerId);
        forEachRow(db, select, [&](const Statement& row) {
            timer.TimerId = row.text(0);
            timer.Hr = row.integer(1);
            timer.Min = row.integer(2);
            timer.Sec = row.integer(3);
            timer.Retrigger = row.integer(4) != 0;
        });
    }
    auto groups = prepareOrDie(db, "SELECT ruleGroup, start, stop FROM timerRuleGroup WHERE timerId = ? ORDER BY ID");
    groups.bind(1, timerId);
    forEachRow(db, groups, [&](const Statement& row) { timer.RulesGroups.push_back(groupFromRow(row, 0)); });
    return timer;
}

std::vector<Timer> getTimers(Database& db) {
    std::vector<Timer> timers;
    {
        auto select = prepareOrDie(db, "SELECT timerId, hr, min, sec, retrigger FROM timer ORDER BY timerId ASC");
        forEachRow(db, select, [&](const Statement& row) {
            Timer timer;
            timer.TimerId = row.text(0);
            timer.Hr = row.integer(1);
            timer.Min = row.integer(2);
            timer.Sec = row.integer(3);
            timer.Retrigger = row.integer(4) != 0;
            timers.push_back(std::move(timer));
        });
    }
    // Every timer's groups in one query rather than one per timer.
    std::map<std::string, std::vector<TimerRuleGroup>, std::less<>> groups;
    auto select = prepareOrDie(db, "SELECT timerId, ruleGroup, start, stop FROM timerRuleGroup ORDER BY ID");
    forEachRow(db, select, [&](const Statement& row) { groups[row.text(0)].push_back(groupFromRow(row, 1)); });
    for (auto& timer : timers) {
        if (auto it = groups.find(timer.TimerId); it != groups.end()) timer.RulesGroups = it->second;
    }
    return timers;
}

void deleteTimer(Database& db, std::string_view timerId) {
    platform::Status status =
        runStatement(db, "DELETE FROM scheduleTarget WHERE targetType = 'timer' AND targetId = ?", timerId);
    if (!status.ok()) {
        logError("Error deleting schedule targets for timer", {{"err", status.error().text()}, {"timerId", timerId}});
    }
    // A database held busy past the timeout refuses the transaction: the timer stays, and the
    // failure is logged.
    auto tx = db.begin();
    if (!tx) {
        logError("Error deleting timer", {{"err", tx.error().text()}, {"timerId", timerId}});
        return;
    }
    deleteTimerRows(timerId, *tx);
    if (Status committed = tx->commit(); !committed.ok()) {
        logError("Error deleting timer", {{"err", committed.error().text()}, {"timerId", timerId}});
    }
}

}  // namespace vyrn::db
