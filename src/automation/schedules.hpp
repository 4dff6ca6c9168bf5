// The schedule workflows the pages, the automation API and the cron scheduler share: saving and
// deleting schedules with their notification rule in the VMS, reading them with their run times,
// applying a schedule's targets, and what a firing does with the skip count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/schedules.hpp"
#include "nx/vms_client.hpp"
#include "platform/clock.hpp"

namespace vyrn::automation {

class Automation;

inline constexpr std::string_view kTargetRuleGroup = "rulegroup";
inline constexpr std::string_view kTargetTimer = "timer";

// Stores the schedule (replacing any of that name; on a rename, oldScheduleId not empty and
// different, the old name's rows go in the same transaction), then makes sure its notification
// rule exists in the VMS under the new name, taking over the old name's rule on a rename.
// The caller reloads the cron scheduler afterwards (Automation::loadSchedules).
void saveSchedule(nx::VmsClient& vms, Automation& automation, const db::Schedule& schedule,
                  std::string_view oldScheduleId = {});

// Removes the schedule's notification rules from the VMS, then its rows. The caller reloads the
// cron scheduler afterwards.
void removeSchedule(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId);

// The schedule(s) stored in `database` with NextRun and ScheduledTime filled in from the clock
// ("YYYY-MM-DD HH:MM:SS" local time; empty when the expression is refused or never fires).
db::Schedule getSchedule(db::Database& database, std::string_view scheduleId,
                         const platform::Clock& clock = platform::systemClock());
std::vector<db::Schedule> getSchedules(db::Database& database, const platform::Clock& clock = platform::systemClock());

// One coming firing as the pages preview it.
struct UpcomingRun {
    std::string Time;      // "YYYY-MM-DD HH:MM:SS", local time
    bool Skipped = false;  // the skip count passes over this firing
};
// The next `count` firings of the expression with the ones `skip` passes over marked; empty when
// the expression is refused or never fires.
std::vector<UpcomingRun> upcomingRuns(std::string_view cronString, std::int64_t skip, std::size_t count = 5,
                                      const platform::Clock& clock = platform::systemClock());

// "timer:T1, rulegroup:Night": each included target as type, colon and name, in stored order.
std::string getScheduleActions(const db::Schedule& schedule);

// Applies the schedule's targets at once (the "Apply Now" button and a due firing): sends the
// schedule's "execute" generic event, applies each included rule group and triggers each included
// timer (in the automation's timer engine) in stored order, and logs the recent action "Apply
// Targets". The skip count is untouched.
void applyScheduleNow(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId);

// A firing: reads the schedule afresh; with a skip count above 0 only counts it down and logs
// "Skipping schedule execution", otherwise applies it.
void executeSchedule(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId);

}  // namespace vyrn::automation
