/*
 * Saves, removes, reads, previews and runs schedules, keeping the stored rows in step with each
 * schedule's generic event rule in the VMS. Saving and removing hold the automation's write lock
 * around the store writes only, so other writers do not wait for a VMS request. Reading adds run
 * times worked out at the moment of the call. A firing goes through the skip count first and, when
 * nothing is left to skip, takes the same path as applying a schedule at once.
 */
#include "automation/schedules.hpp"

#include "automation/automation.hpp"
#include "automation/cron_run_times.hpp"
#include "automation/rule_groups.hpp"
#include "nx/generic_events.hpp"
#include "platform/log.hpp"
#include "platform/time_text.hpp"

namespace vyrn::automation {

using platform::logDebug;

namespace {

constexpr std::string_view kScheduleEventType = "schedule";

// NextRun ignores the skip count, while ScheduledTime is worked out with it. A time that cannot be
// worked out leaves its field as it was read, without an error.
void fillRunTimes(db::Schedule& schedule, const platform::Clock& clock) {
    if (schedule.CronString.empty()) return;
    if (auto next = NextCronRun(schedule.CronString, clock)) schedule.NextRun = platform::localTimestamp(*next);
    if (auto scheduled = ScheduledTime(schedule.CronString, schedule.Skip, clock)) {
        schedule.ScheduledTime = platform::localTimestamp(*scheduled);
    }
}

}  // namespace

void saveSchedule(nx::VmsClient& vms, Automation& automation, const db::Schedule& schedule,
                  std::string_view oldScheduleId) {
    const bool renamed = !oldScheduleId.empty() && oldScheduleId != schedule.ScheduleId;
    {
        // The inner block releases the lock before the first VMS request below.
        auto writes = automation.lockWrites();
        db::createSchedule(automation.database(), schedule, oldScheduleId);
    }
    // The VMS once the store is written: the requests may take seconds each. A save under the same
    // name keeps the rule it has. A rename carries the old name's rule over, after dropping any
    // rule of the new name (a schedule it replaces), which would otherwise notify twice.
    std::vector<std::string> previous;
    if (renamed) {
        nx::deleteNxGenericEventRules(vms, kScheduleEventType, schedule.ScheduleId);
        previous.emplace_back(oldScheduleId);
    }
    nx::createNxGenericEventHandler(vms, kScheduleEventType, schedule.ScheduleId, previous);
}

void removeSchedule(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId) {
    // Here the VMS comes first, and the lock is taken only after its requests, so it never spans
    // them.
    nx::deleteNxGenericEventRules(vms, kScheduleEventType, scheduleId);
    auto writes = automation.lockWrites();
    db::deleteSchedule(automation.database(), scheduleId);
}

db::Schedule getSchedule(db::Database& database, std::string_view scheduleId, const platform::Clock& clock) {
    db::Schedule schedule = db::getSchedule(database, scheduleId);
    // An empty ScheduleId marks a schedule that was not found; it is returned without run times.
    if (!schedule.ScheduleId.empty()) fillRunTimes(schedule, clock);
    return schedule;
}

std::vector<db::Schedule> getSchedules(db::Database& database, const platform::Clock& clock) {
    std::vector<db::Schedule> schedules = db::getSchedules(database);
    for (auto& schedule : schedules) fillRunTimes(schedule, clock);
    return schedules;
}

std::vector<UpcomingRun> upcomingRuns(std::string_view cronString, std::int64_t skip, std::size_t count,
                                      const platform::Clock& clock) {
    auto expression = parseCronExpression(cronString);
    if (!expression) return {};
    std::vector<UpcomingRun> runs;
    std::int64_t index = 0;
    // The skip count uses up the earliest firings: with skip 2 and count 5 the first two are
    // marked and the other three are not. A skip of 7 marks all five, and 0 or less marks none.
    for (WallTime when : nextFirings(*expression, zoneOf(*expression), clock.wallNow(), count)) {
        runs.push_back({platform::localTimestamp(when), index++ < skip});
    }
    return runs;
}

std::string getScheduleActions(const db::Schedule& schedule) {
    std::string text;
    for (const auto& target : schedule.Targets) {
        // Excluded targets leave no stray comma, as the separator depends on the text built so
        // far: an excluded "timer:T1" followed by an included "rulegroup:Night" gives just
        // "rulegroup:Night".
        if (!target.Include) continue;
        if (!text.empty()) text += ", ";
        text += target.TargetType + ":" + target.TargetId;
    }
    return text;
}

void applyScheduleNow(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId) {
    db::Schedule schedule = db::getSchedule(automation.database(), scheduleId);
    // An unknown name stops here, before the event is sent or a recent action is added.
    if (schedule.ScheduleId.empty()) {
        platform::logError("Schedule not found", {{"scheduleId", scheduleId}});
        return;
    }
    platform::logInfo("Applying schedule actions", {{"scheduleId", scheduleId}});
    // The event goes out ahead of the targets, and also when none of them is included.
    nx::sendNxGenericEventNotification(vms, kScheduleEventType, scheduleId, "execute");
    for (const auto& target : schedule.Targets) {
        if (!target.Include) continue;
        if (target.TargetType == kTargetTimer) {
            automation.timers().triggerTimer(target.TargetId, TriggerOrigin::Schedule);
            logDebug("Triggered timer from schedule", {{"timerId", target.TargetId}, {"scheduleId", scheduleId}});
        } else if (target.TargetType == kTargetRuleGroup) {
            enableProfile(vms, automation.database(), target.TargetId);
            logDebug("Enabled rule group from schedule", {{"ruleGroup", target.TargetId}, {"scheduleId", scheduleId}});
        }
    }
    automation.recentActions().add(scheduleId, "Apply Targets", getScheduleActions(schedule), true);
}

void executeSchedule(nx::VmsClient& vms, Automation& automation, std::string_view scheduleId) {
    db::Schedule schedule = db::getSchedule(automation.database(), scheduleId);
    // With a stored skip of 2, the first firing stores 1, the second stores 0 and the third
    // applies the targets. A negative count is treated like 0.
    if (schedule.Skip <= 0) return applyScheduleNow(vms, automation, scheduleId);
    const std::int64_t remaining = schedule.Skip - 1;
    db::updateScheduleSkip(automation.database(), scheduleId, remaining);
    logDebug("Skipping schedule execution", {{"scheduleId", scheduleId}, {"skipRemaining", remaining}});
}

}  // namespace vyrn::automation
