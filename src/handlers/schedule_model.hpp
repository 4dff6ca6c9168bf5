// The pure steps of the schedule pages: which page a GET asks for, reading a posted schedule
// form, the targets the forms offer and the checks a form must pass before it is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/schedules.hpp"
#include "handlers/form.hpp"
#include "platform/clock.hpp"

namespace vyrn::handlers {

// The page a GET of "/schedule.html..." asks for.
enum class ScheduleGet { Preview, New, Edit, Delete, List };

// By the query's keys, in this order: "preview", "new", "edit", "delete", else the list. A schedule name
// that merely contains one of these words does not count. A query that cannot be decoded is
// tested as raw text instead.
ScheduleGet selectScheduleGet(std::string_view target);

// The new form's placeholder schedule.
inline constexpr std::string_view kNewScheduleName = "New_Schedule";
inline constexpr std::string_view kNewScheduleCron = "0 0 * * *";

// What a posted schedule form asks for.
struct ScheduleForm {
    db::Schedule Schedule;              // name, cron string, Skip and the included targets
    std::string OldName;                // schedule_name_old; empty on a new form
    std::optional<std::string> Delete;  // the schedule a "delete" field names; nothing else is done then
};

// Walks the fields: single-valued ones take their first value; every schedule_include value
// becomes an included target, a timer when `timerNames` holds the name (a rule group and a timer
// of the same name: the timer), else a rule group; a name given twice counts once.
ScheduleForm readScheduleForm(const FormPairs& fields, const std::vector<std::string>& timerNames);

// The skip field: a decimal integer with an optional sign; anything else is 0. No range check.
std::int64_t parseSkip(std::string_view text);

// The first message of the checks a form must pass, in this order: the name (required, then
// letters, digits, "_" and "-" only), the cron string (required, then the cron syntax), at least
// one target. Empty when the form may be saved.
std::string firstScheduleFormError(const db::Schedule& schedule);

// The targets a form offers: the stored ones first (included, in stored order, also those whose
// group or timer is gone), then each rule group and then each timer that is not among them, not
// included.
std::vector<db::ScheduleTarget> offeredTargets(const std::vector<db::ScheduleTarget>& stored,
                                               const std::vector<std::string>& groupNames,
                                               const std::vector<std::string>& timerNames);

// The form's preview of a cron string being typed ("/schedule.html?preview&cron=...&skip=..."), as
// JSON: {"error": the validation message or "", "nextRun": ..., "scheduledTime": ..., "runs":
// [{"time": ..., "skipped": ...}, ...]}, the times as the pages show them.
std::string schedulePreviewJson(std::string_view cronString, std::int64_t skip, std::size_t count,
                                const platform::Clock& clock);

// The new form's schedule: kNewScheduleName, kNewScheduleCron, Skip 0, with these targets.
db::Schedule newSchedulePlaceholder(std::vector<db::ScheduleTarget> targets);

}  // namespace vyrn::handlers
