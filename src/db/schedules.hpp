// Schedules: named cron expressions with the rule groups and timers they act on (tables schedule
// and scheduleTarget) and the count of coming runs to pass over. Only the database is touched
// here: the run times are filled in by the automation layer, which also pairs these writes with
// the schedule's notification rule in the VMS. No failure here ends the process; each is logged
// and the operation goes on or stops as its comment says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

namespace vyrn::db {

// What a schedule acts on when it fires.
struct ScheduleTarget {
    std::string TargetType;  // "rulegroup" or "timer"
    std::string TargetId;    // the rule group's or timer's name
    bool Include = false;    // only included targets are stored; every target read back is included
};

struct Schedule {
    std::string ScheduleId;  // the schedule's name; its identity
    std::string CronString;
    std::string NextRun;                  // not stored: the next time the expression fires, as local time text
    std::string ScheduledTime;            // not stored: the run that acts once Skip runs have passed
    std::int64_t Skip = 0;                // coming runs to pass over; counted down as they pass
    std::vector<ScheduleTarget> Targets;  // in stored order
};

// Replaces the schedule of s.ScheduleId, and on a rename (oldScheduleId given, not empty,
// different) removes the old name's rows too, in one transaction: a reader sees the old schedule
// or the new one, never half of it. A failed insert of the schedule row logs "Error creating
// schedule" and leaves what was stored; a failed target logs "Error creating schedule target" and
// the others are still stored. Only included targets are written.
void createSchedule(Database& db, const Schedule& s, std::string_view oldScheduleId = {});

// The schedule of that name with its targets; ScheduleId is empty when there is none.
Schedule getSchedule(Database& db, std::string_view scheduleId);
// Every schedule by name ascending; a schedule whose targets cannot be read is left out.
std::vector<Schedule> getSchedules(Database& db);

// Removes the schedule's target rows and its row. Its VMS rules are the workflow's to remove.
void deleteSchedule(Database& db, std::string_view scheduleId);

// Stores the remaining skip count of one schedule; a failure logs "Error updating schedule skip".
void updateScheduleSkip(Database& db, std::string_view scheduleId, std::int64_t skip);

}  // namespace vyrn::db
