/*
 * Holds the timer pages' logic that works on values alone: choosing the view from the request
 * target, reading a posted timer, and preparing timers and groups for display. readTimerForm
 * collects the fields in one pass, then sends the three duration texts through parseDurationPart
 * and keeps the first error. For display, mergeTimerGroups puts stored choices onto the offered
 * groups, while markRunning and timerEvents read the queue of running timers. Nothing here stores
 * anything or keeps state between calls.
 */
#include "handlers/timer_model.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace vyrn::handlers {

namespace {

// More digits could overflow the duration in seconds (and the queue's counter) further on.
constexpr std::size_t kMaxDurationDigits = 9;

}  // namespace

TimersGet selectTimersGet(std::string_view target) {
    auto query = parseQuery(target);
    auto has = [&](const char* word) {
        // A target whose query cannot be parsed is searched as raw text, so there the word counts
        // wherever it appears, even inside a longer one.
        return query ? query->contains(word) : target.find(word) != std::string_view::npos;
    };
    // The order settles targets with several words: "new" wins over "edit", and "edit" over
    // "delete". With none of them the list is shown.
    if (has("new")) return TimersGet::New;
    if (has("edit")) return TimersGet::Edit;
    if (!has("delete")) return TimersGet::List;
    return TimersGet::Delete;
}

DurationPart parseDurationPart(std::string_view text, std::string_view label) {
    DurationPart part;
    // An empty field is no error; the part keeps its default value.
    if (text.empty()) return part;
    bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The limit is on characters, not on the value, so ten digits are refused even when they are
    // leading zeros. It also keeps the accumulation below within 999999999.
    if (!digits || text.size() > kMaxDurationDigits) {
        part.error = std::string(label) + " must be a whole number from 0 to 999999999";
        return part;
    }
    // "90" is built as 0 * 10 + 9 = 9, then 9 * 10 + 0 = 90.
    for (char c : text) part.value = part.value * 10 + (c - '0');
    return part;
}

TimerForm readTimerForm(const FormPairs& fields) {
    TimerForm form;
    db::Timer& timer = form.Timer;
    // A group's place in RulesGroups by name: a body may carry hundreds of thousands of names, so
    // each is looked up once rather than compared with every name before it.
    std::unordered_map<std::string, std::size_t> placeOf;
    // The flag is passed as a pointer to member, so start and stop share one path. A group named
    // under both keys ends up as one entry with both flags set.
    auto setFlag = [&](const std::string& name, bool db::TimerRuleGroup::*flag) {
        // The size before the push is the index the new entry will get. With two groups present, a
        // new name is recorded at 2 and then appended there; a known name leaves the map as it
        // was. Nothing may reorder or erase RulesGroups while this map is in use.
        auto [place, added] = placeOf.try_emplace(name, timer.RulesGroups.size());
        if (!added) {
            timer.RulesGroups[place->second].*flag = true;
            return;
        }
        db::TimerRuleGroup group;
        group.ID = name;
        group.RuleGroup = name;
        group.*flag = true;
        timer.RulesGroups.push_back(std::move(group));
    };
    // Optionals rather than plain strings, so that a field posted empty still counts as seen and a
    // later duplicate cannot replace it.
    std::optional<std::string> name, oldName, hr, min, sec;
    auto first = [](std::optional<std::string>& field, const std::string& value) {
        if (!field) field = value;
    };
    // Keys not named here are ignored. The start and stop keys may repeat, once per group, whereas
    // the text fields keep their first value.
    for (const auto& [key, value] : fields) {
        if (key == "timer_start") {
            setFlag(value, &db::TimerRuleGroup::Start);
        } else if (key == "timer_stop") {
            setFlag(value, &db::TimerRuleGroup::Stop);
        } else if (key == "timer_name") {
            first(name, value);
        } else if (key == "timer_name_old") {
            first(oldName, value);
        } else if (key == "hr") {
            first(hr, value);
        } else if (key == "min") {
            first(min, value);
        } else if (key == "sec") {
            first(sec, value);
        } else if (key == "retrigger") {
            // Presence alone turns this on; the posted value is not looked at.
            timer.Retrigger = true;
        }
    }
    // A missing name and an empty one both fall back to the name of a new timer.
    timer.TimerId = name && !name->empty() ? *name : std::string(kNewTimerName);
    form.OldName = oldName.value_or("");
    struct Part {
        const std::optional<std::string>& text;
        std::string_view label;
        std::int64_t& value;
    };
    // Each Part refers to the timer's own fields, so assigning part.value writes straight into the
    // form being returned.
    for (const Part& part :
         {Part{hr, "Hours", timer.Hr}, Part{min, "Minutes", timer.Min}, Part{sec, "Seconds", timer.Sec}}) {
        DurationPart parsed = parseDurationPart(part.text.value_or(""), part.label);
        part.value = parsed.value;
        // All three parts are parsed even after a failure, but only the first message is kept, in
        // the order hours, minutes, seconds. The caller has to check Error before using the timer,
        // since a refused part carries just the default value.
        if (form.Error.empty()) form.Error = std::move(parsed.error);
    }
    return form;
}

db::Timer newTimerPlaceholder(std::vector<db::TimerRuleGroup> offered) {
    db::Timer timer;
    timer.TimerId = std::string(kNewTimerName);
    timer.Retrigger = true;
    // The offered groups may arrive with flags set from elsewhere; a new timer must begin with no
    // group chosen.
    for (auto& group : offered) group.Start = group.Stop = false;
    timer.RulesGroups = std::move(offered);
    return timer;
}

std::vector<db::TimerRuleGroup> mergeTimerGroups(const std::vector<db::TimerRuleGroup>& stored,
                                                 std::vector<db::TimerRuleGroup> offered) {
    // The first stored row of a name counts, as a search from the front would find it.
    std::unordered_map<std::string_view, const db::TimerRuleGroup*> storedByName;
    // The map's keys and pointers refer into the stored list, which must stay unchanged while the
    // map is in use. try_emplace leaves an existing key alone, which is what makes the first row
    // win.
    for (const auto& s : stored) storedByName.try_emplace(s.RuleGroup, &s);
    // The result keeps the offered groups and their order. A stored group no longer offered drops
    // out, and an offered one without a stored row gets both flags cleared.
    for (auto& group : offered) {
        auto found = storedByName.find(group.RuleGroup);
        group.Start = found != storedByName.end() && found->second->Start;
        group.Stop = found != storedByName.end() && found->second->Stop;
    }
    return offered;
}

void markRunning(std::vector<db::Timer>& timers, const std::vector<automation::timerRule>& queue) {
    for (auto& timer : timers) {
        // The flag is assigned either way, so an earlier true is cleared once the timer has left
        // the queue.
        timer.IsRunning = std::any_of(queue.begin(), queue.end(), [&](const automation::timerRule& entry) {
            return entry.TimerId == timer.TimerId;
        });
    }
}

std::vector<TimerEvent> timerEvents(const std::vector<automation::timerRule>& queue) {
    std::vector<TimerEvent> events;
    events.reserve(queue.size());
    // One event per queue entry, in queue order; a timer with several entries yields several
    // events.
    for (const auto& entry : queue) events.push_back({entry.TimerId, entry.RuleID, entry.Counter, entry.Retrigger});
    return events;
}

std::string durationText(const db::Timer& timer) {
    // The parts are printed as stored, without carrying over: 90 minutes reads "0h 90m 0s".
    return std::to_string(timer.Hr) + "h " + std::to_string(timer.Min) + "m " + std::to_string(timer.Sec) + "s";
}

}  // namespace vyrn::handlers
