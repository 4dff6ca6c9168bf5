// Timers: named countdowns with the rule groups they apply when they start and when they run out
// (tables timer and timerRuleGroup), and the references schedules keep to them. Only the database
// is touched here; the timer workflows (automation/) pair these writes with the VMS. Failures end
// the process unless noted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

namespace vyrn::db {

// A rule group a timer applies, by name.
struct TimerRuleGroup {
    std::string ID;         // the group's name, as RuleGroup
    std::string RuleGroup;  // the group's name
    bool Start = false;     // applied when the timer starts
    bool Stop = false;      // applied when the timer runs out
};

struct Timer {
    std::string TimerId;  // the timer's name; its identity
    std::int64_t Hr = 0;
    std::int64_t Min = 0;
    std::int64_t Sec = 0;
    bool Retrigger = false;                   // may be started again while it runs
    bool IsRunning = false;                   // not stored: the pages set it from the timer queue
    std::vector<TimerRuleGroup> RulesGroups;  // in stored order

    // Hr × 3600 + Min × 60 + Sec.
    std::int64_t durationSeconds() const { return Hr * 3600 + Min * 60 + Sec; }
};

// Replaces the timer's rows, and on a rename (oldTimerId given, not empty, different) removes the
// old name's rows, all in one transaction, so a reader never sees a timer without its groups.
// A failed removal of earlier rows is logged ("Error deleting timer") and the save goes on; a
// failed insert ends the process.
void createTimer(Database& db, const Timer& t, std::string_view oldTimerId = {});

// Points schedule targets of type "timer" from the old name to the new; a failure is logged.
void updateTimerScheduleTargets(Database& db, std::string_view oldTimerId, std::string_view newTimerId);

// The rule groups a timer may use: every group with at least one member rule, by name, flags off.
std::vector<TimerRuleGroup> getProfilesForTimers(Database& db);

// The timer of that name with its groups; TimerId is empty when there is none.
Timer getTimer(Database& db, std::string_view timerId);
// Every timer by name ascending.
std::vector<Timer> getTimers(Database& db);

// Removes the timer's rows and the schedule targets that name it (schedules stay). Its VMS rules
// are the workflow's to remove. No failure here ends the process: each is logged and the rest
// goes on.
void deleteTimer(Database& db, std::string_view timerId);

}  // namespace vyrn::db
