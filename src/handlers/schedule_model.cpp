/*
 * Turns query strings and posted fields into schedule values, checks them, and builds the target
 * lists and preview that the schedule pages show. On a save, readScheduleForm collects the fields
 * without judging them and firstScheduleFormError then decides whether the result may be stored.
 * For display, offeredTargets merges the stored targets with the existing groups and timers.
 * Nothing here reads or writes a store; names, targets and the clock come in as arguments.
 */
#include "handlers/schedule_model.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "automation/cron_expression.hpp"
#include "automation/cron_run_times.hpp"
#include "automation/schedules.hpp"
#include "handlers/validation.hpp"
#include "platform/time_text.hpp"

namespace vyrn::handlers {

namespace {

db::ScheduleTarget target(std::string_view type, std::string id, bool include) {
    return {std::string(type), std::move(id), include};
}

}  // namespace

ScheduleGet selectScheduleGet(std::string_view target) {
    // Testing keys matters for "/schedule.html?edit&name=new_lamp": its keys are "edit" and
    // "name", so it gives Edit, whereas a search of the raw text would find "new" first.
    auto query = parseQuery(target);
    auto has = [&](const char* word) {
        return query ? query->contains(word) : target.find(word) != std::string_view::npos;
    };
    if (has("preview")) return ScheduleGet::Preview;
    if (has("new")) return ScheduleGet::New;
    if (has("edit")) return ScheduleGet::Edit;
    if (has("delete")) return ScheduleGet::Delete;
    return ScheduleGet::List;
}

std::int64_t parseSkip(std::string_view text) {
    // from_chars takes a minus sign but not a plus.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "5x" leaves end short of the
    // text and gives 0. A number too large for 64 bits sets error and gives 0 too, as does a lone
    // "+", which is empty by now. "+-3" kept its plus and fails, while "-3" gives -3.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

ScheduleForm readScheduleForm(const FormPairs& fields, const std::vector<std::string>& timerNames) {
    ScheduleForm form;
    db::Schedule& schedule = form.Schedule;
    std::optional<std::string> name, oldName, cron, skip;
    // An empty first value still counts as given: "skip=&skip=3" keeps the empty text, and the
    // skip becomes 0. For "delete" this lets the caller tell an empty field from a missing one.
    auto first = [](std::optional<std::string>& field, const std::string& value) {
        if (!field) field = value;
    };
    // Sets rather than searches: a body may carry hundreds of thousands of names.
    const std::unordered_set<std::string_view> timers(timerNames.begin(), timerNames.end());
    std::unordered_set<std::string> listed;
    for (const auto& [key, value] : fields) {
        if (key == "schedule_include") {
            // A name ticked twice (a rule group and a timer of that name) is one target: a firing
            // would otherwise start the timer twice. The type follows from the name, so the name
            // alone tells whether it is listed.
            auto type = timers.contains(value) ? automation::kTargetTimer : automation::kTargetRuleGroup;
            // insert reports true only for a new name, so the targets keep the order in which they
            // were first posted: A, B, A gives A, B.
            if (listed.insert(value).second) schedule.Targets.push_back(target(type, value, true));
        } else if (key == "schedule_name") {
            first(name, value);
        } else if (key == "schedule_name_old") {
            first(oldName, value);
        } else if (key == "cron_string") {
            first(cron, value);
        } else if (key == "skip") {
            first(skip, value);
        } else if (key == "delete") {
            first(form.Delete, value);
        }
    }
    // A missing field becomes empty text here; firstScheduleFormError is what refuses an empty
    // name or cron string.
    schedule.ScheduleId = name.value_or("");
    schedule.CronString = cron.value_or("");
    schedule.Skip = parseSkip(skip.value_or(""));
    form.OldName = oldName.value_or("");
    return form;
}

std::string firstScheduleFormError(const db::Schedule& schedule) {
    // No page posts without a name; an empty one would store a schedule nobody can open.
    if (schedule.ScheduleId.empty()) return "Schedule name is required";
    std::string message = validateNoSpaces(schedule.ScheduleId, "Schedule name");
    if (!message.empty()) return message;
    if (schedule.CronString.empty()) return "Cron string is required";
    message = automation::validateCronString(schedule.CronString);
    if (!message.empty()) return message;
    // Looks at the flag rather than at the list's size, because a target list can also hold
    // entries that are not included, as those from offeredTargets do.
    bool anyIncluded = std::any_of(schedule.Targets.begin(), schedule.Targets.end(),
                                   [](const db::ScheduleTarget& t) { return t.Include; });
    if (!anyIncluded) return "At least one target must be selected";
    return {};
}

std::vector<db::ScheduleTarget> offeredTargets(const std::vector<db::ScheduleTarget>& stored,
                                               const std::vector<std::string>& groupNames,
                                               const std::vector<std::string>& timerNames) {
    std::vector<db::ScheduleTarget> targets;
    targets.reserve(stored.size() + groupNames.size() + timerNames.size());
    // The views point into stored, not into targets, so they remain valid while targets grows.
    std::set<std::pair<std::string_view, std::string_view>> storedTargets;
    for (const auto& t : stored) {
        targets.push_back(target(t.TargetType, t.TargetId, true));
        storedTargets.emplace(t.TargetType, t.TargetId);
    }
    // Type and name are compared together: a stored rule group "Night" does not hide a timer
    // "Night", which is still offered, not included.
    auto isStored = [&](std::string_view type, std::string_view id) { return storedTargets.contains({type, id}); };
    // The pairs hold pointers so that the name lists are not copied; their order puts groups
    // before timers.
    for (const auto& [type, names] :
         {std::pair{automation::kTargetRuleGroup, &groupNames}, std::pair{automation::kTargetTimer, &timerNames}}) {
        for (const auto& name : *names) {
            if (!isStored(type, name)) targets.push_back(target(type, name, false));
        }
    }
    return targets;
}

std::string schedulePreviewJson(std::string_view cronString, std::int64_t skip, std::size_t count,
                                const platform::Clock& clock) {
    // ordered_json writes the keys in the order they are set below.
    nlohmann::ordered_json preview;
    preview["error"] =
        cronString.empty() ? std::string("Cron string is required") : automation::validateCronString(cronString);
    // Either text stays empty when there is no such run, so both keys are present in the answer
    // even for a cron string that fails the check. Only the second time takes the skip into
    // account.
    std::string nextRun, scheduledTime;
    if (auto next = automation::NextCronRun(cronString, clock)) nextRun = platform::localTimestamp(*next);
    if (auto scheduled = automation::ScheduledTime(cronString, skip, clock)) {
        scheduledTime = platform::localTimestamp(*scheduled);
    }
    preview["nextRun"] = nextRun;
    preview["scheduledTime"] = scheduledTime;
    // Set before the loop so that a preview without runs carries an empty array instead of lacking
    // the key.
    preview["runs"] = nlohmann::ordered_json::array();
    for (const auto& run : automation::upcomingRuns(cronString, skip, count, clock)) {
        preview["runs"].push_back({{"time", run.Time}, {"skipped", run.Skipped}});
    }
    // The message repeats the cron string as typed, which need not be UTF-8.
    return preview.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The run times are not filled in here; the new form's handler takes them from the first upcoming
// run.
db::Schedule newSchedulePlaceholder(std::vector<db::ScheduleTarget> targets) {
    db::Schedule schedule;
    schedule.ScheduleId = std::string(kNewScheduleName);
    schedule.CronString = std::string(kNewScheduleCron);
    schedule.Skip = 0;
    schedule.Targets = std::move(targets);
    return schedule;
}

}  // namespace vyrn::handlers
