// The pure steps of the timer pages: which page a GET asks for, reading a posted timer form, the
// edit form's rule groups and the running flags read from the timer queue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/timer_queue.hpp"
#include "db/timers.hpp"
#include "handlers/form.hpp"

namespace vyrn::handlers {

// One entry of the timer queue as the timer status page shows it.
struct TimerEvent {
    std::string TimerId;
    std::string RuleID;        // the rule group, with "_stop" for an entry that applies when the timer runs out
    std::int64_t Counter = 0;  // seconds left
    bool Retrigger = false;
};

// The page a GET of "/timers.html..." asks for.
enum class TimersGet { New, Edit, List, Delete };

// By the query's keys, in this order: "new", "edit", no "delete" (the list), else the delete.
// A timer name that merely contains one of these words does not count. A query that cannot be
// decoded is tested as raw text instead.
TimersGet selectTimersGet(std::string_view target);

// The name a new timer gets when its form names none, and the new form's placeholder.
inline constexpr std::string_view kNewTimerName = "New_Timer";

// What a posted timer form asks for.
struct TimerForm {
    db::Timer Timer;      // TimerId, the duration, Retrigger and the groups; IsRunning off
    std::string OldName;  // timer_name_old; empty on a new form
    std::string Error;    // the first duration field that is refused; empty when all are valid
};

// Walks the fields: single-valued ones take their first value; every timer_start and timer_stop
// value sets its flag on the group of that name, appending the group at its first mention. An
// empty or absent timer_name is kNewTimerName; retrigger counts by its presence.
TimerForm readTimerForm(const FormPairs& fields);

// A duration field's value in whole units: empty is 0; otherwise up to 9 decimal digits, nothing
// else. `label` ("Hours", ...) names the field in the message of a refused value.
struct DurationPart {
    std::int64_t value = 0;
    std::string error;  // empty when the value was accepted
};
DurationPart parseDurationPart(std::string_view text, std::string_view label);

// The new form's timer: kNewTimerName, 0 h 0 m 0 s, retriggerable, every offered group off.
db::Timer newTimerPlaceholder(std::vector<db::TimerRuleGroup> offered);

// The edit form's groups: those offered (groups with member rules), each with the flags of the
// stored group of the same name, off where the timer has none. Stored groups that are not offered
// do not appear.
std::vector<db::TimerRuleGroup> mergeTimerGroups(const std::vector<db::TimerRuleGroup>& stored,
                                                 std::vector<db::TimerRuleGroup> offered);

// Sets IsRunning on each timer that has at least one entry in the queue.
void markRunning(std::vector<db::Timer>& timers, const std::vector<automation::timerRule>& queue);

// The queue entries as the status page lists them, in queue order.
std::vector<TimerEvent> timerEvents(const std::vector<automation::timerRule>& queue);

// The duration badge: "1h 30m 0s".
std::string durationText(const db::Timer& timer);

}  // namespace vyrn::handlers
