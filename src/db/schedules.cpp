#include "db/schedules.hpp"

#include "db/statements.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logDebug;
using platform::logError;

namespace {

// Runs one statement on the transaction's connection; the failure as a Status, so the caller
// decides between rolling back and going on.
template <class... Args>
Status runIn(Transaction& tx, std::string_view sql, const Args&... args) {
    auto statement = tx.prepare(sql);
    if (!statement) return statement.error();
    return statement->bindAll(args...).run();
}

// Calls `each` for every row; a failing step comes back as an error instead of ending the process,
// since a schedule that cannot be read only leaves the caller without it.
template <class Each>
Status eachRow(Statement& statement, Each each) {
    for (;;) {
        Step step = statement.step();
        if (step == Step::Done) return {};
        if (step == Step::Error) return Error(statement.errorText());
        each(statement);
    }
}

Status deleteScheduleRows(Transaction& tx, std::string_view scheduleId) {
    for (const char* sql :
         {"DELETE FROM scheduleTarget WHERE scheduleId = ?", "DELETE FROM schedule WHERE scheduleId = ?"}) {
        if (auto status = runIn(tx, sql, scheduleId); !status.ok()) return status;
    }
    return {};
}

ScheduleTarget targetFromRow(const Statement& row, int first) { return {row.text(first), row.text(first + 1), true}; }

// The targets of one schedule in stored order; an error when they cannot be read.
Result<std::vector<ScheduleTarget>> readTargets(Database& db, std::string_view scheduleId) {
    auto select = db.prepare("SELECT targetType, targetId FROM scheduleTarget WHERE scheduleId = ? ORDER BY ID");
    if (!select) return select.error();
    select->bind(1, scheduleId);
    std::vector<ScheduleTarget> targets;
    if (Status status = eachRow(*select, [&](const Statement& row) { targets.push_back(targetFromRow(row, 0)); });
        !status.ok()) {
        return status.error();
    }
    return targets;
}

// Fills the stored fields of the schedule of that name; an error when there is none or it cannot be read.
Status readScheduleRow(Database& db, std::string_view scheduleId, Schedule& out) {
    auto select = db.prepare("SELECT cronString, skip FROM schedule WHERE scheduleId = ? LIMIT 1");
    if (!select) return select.error();
    select->bind(1, scheduleId);
    switch (select->step()) {
        case Step::Row:
            out.ScheduleId = std::string(scheduleId);
            out.CronString = select->text(0);
            out.Skip = select->integer(1);
            return {};
        case Step::Done: return Error("no schedule of that name");
        case Step::Error: break;
    }
    return Error(select->errorText());
}

}  // namespace

void createSchedule(Database& db, const Schedule& s, std::string_view oldScheduleId) {
    const bool renamed = !oldScheduleId.empty() && oldScheduleId != s.ScheduleId;
    auto logFailure = [&](const Status& status) {
        logError("Error creating schedule", {{"err", status.error().text()}, {"scheduleId", s.ScheduleId}});
    };
    // A database held busy past the timeout refuses the transaction: the save fails and nothing
    // changes.
    auto tx = db.begin();
    if (!tx) return logFailure(tx.error());
    // Leaving the function without the commit rolls back, so on any failure up to the schedule row
    // the schedule stored before (under either name) is what readers keep seeing.
    Status status = deleteScheduleRows(*tx, s.ScheduleId);
    if (status.ok() && renamed) status = deleteScheduleRows(*tx, oldScheduleId);
    if (status.ok()) {
        status = runIn(*tx, "INSERT INTO schedule (scheduleId, cronString, skip) VALUES (?, ?, ?)", s.ScheduleId,
                       s.CronString, s.Skip);
    }
    if (!status.ok()) return logFailure(status);
    for (const auto& target : s.Targets) {
        if (!target.Include) continue;
        Status inserted = runIn(*tx, "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES (?, ?, ?)",
                                s.ScheduleId, target.TargetType, target.TargetId);
        if (!inserted.ok()) {
            logError("Error creating schedule target", {{"err", inserted.error().text()},
                                                        {"scheduleId", s.ScheduleId},
                                                        {"targetType", target.TargetType},
                                                        {"targetId", target.TargetId}});
        }
    }
    // A failed commit rolls back: the schedule stored before stays.
    if (Status committed = tx->commit(); !committed.ok()) logFailure(committed);
}

Schedule getSchedule(Database& db, std::string_view scheduleId) {
    Schedule schedule;
    if (Status found = readScheduleRow(db, scheduleId, schedule); !found.ok()) {
        logDebug("Schedule not found", {{"scheduleId", scheduleId}, {"err", found.error().text()}});
        return {};
    }
    auto targets = readTargets(db, scheduleId);
    if (!targets) {
        logError("Error getting schedule targets", {{"err", targets.error().text()}, {"scheduleId", scheduleId}});
        return schedule;
    }
    schedule.Targets = std::move(*targets);
    return schedule;
}

std::vector<Schedule> getSchedules(Database& db) {
    std::vector<Schedule> schedules;
    {
        auto select = db.prepare("SELECT scheduleId, cronString, skip FROM schedule ORDER BY scheduleId ASC");
        Status status = select ? Status{} : Status(select.error());
        if (status.ok()) {
            status = eachRow(*select, [&](const Statement& row) {
                Schedule schedule;
                schedule.ScheduleId = row.text(0);
                schedule.CronString = row.text(1);
                schedule.Skip = row.integer(2);
                schedules.push_back(std::move(schedule));
            });
        }
        if (!status.ok()) {
            logError("Error getting schedules", {{"err", status.error().text()}});
            return {};
        }
    }
    // Each schedule's targets by a query of its own: one that cannot be read leaves out only that
    // schedule, and the others still load and fire.
    std::vector<Schedule> readable;
    readable.reserve(schedules.size());
    for (auto& schedule : schedules) {
        auto targets = readTargets(db, schedule.ScheduleId);
        if (!targets) {
            logError("Error getting schedule targets",
                     {{"err", targets.error().text()}, {"scheduleId", schedule.ScheduleId}});
            continue;
        }
        schedule.Targets = std::move(*targets);
        readable.push_back(std::move(schedule));
    }
    return readable;
}

void deleteSchedule(Database& db, std::string_view scheduleId) {
    Status status = runStatement(db, "DELETE FROM scheduleTarget WHERE scheduleId = ?", scheduleId);
    if (!status.ok()) {
        logError("Error deleting schedule targets", {{"err", status.error().text()}, {"scheduleId", scheduleId}});
    }
    status = runStatement(db, "DELETE FROM schedule WHERE scheduleId = ?", scheduleId);
    if (!status.ok()) {
        logError("Error deleting schedule", {{"err", status.error().text()}, {"scheduleId", scheduleId}});
    }
}

void updateScheduleSkip(Database& db, std::string_view scheduleId, std::int64_t skip) {
    Status status = runStatement(db, "UPDATE schedule SET skip = ? WHERE scheduleId = ?", skip, scheduleId);
    if (!status.ok()) {
        logError("Error updating schedule skip", {{"err", status.error().text()}, {"scheduleId", scheduleId}});
    }
}

}  // namespace vyrn::db
