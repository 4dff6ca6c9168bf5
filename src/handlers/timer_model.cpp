#include "handlers/timer_model.hpp"

#include <algorithm>
#include <optional>

namespace vyrn::handlers {

namespace {

// More digits could overflow the duration in seconds (and the queue's counter) further on.
constexpr std::size_t kMaxDurationDigits = 9;

}  // namespace

TimersGet selectTimersGet(std::string_view target) {
    auto query = parseQuery(target);
    auto has = [&](const char* word) {
        return query ? query->contains(word) : target.find(word) != std::string_view::npos;
    };
    if (has("new")) return TimersGet::New;
    if (has("edit")) return TimersGet::Edit;
    if (!has("delete")) return TimersGet::List;
    return TimersGet::Delete;
}

DurationPart parseDurationPart(std::string_view text, std::string_view label) {
    DurationPart part;
    if (text.empty()) return part;
    bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || text.size() > kMaxDurationDigits) {
        part.error = std::string(label) + " must be a whole number from 0 to 999999999";
        return part;
    }
    for (char c : text) part.value = part.value * 10 + (c - '0');
    return part;
}

TimerForm readTimerForm(const FormPairs& fields) {
    TimerForm form;
    db::Timer& timer = form.Timer;
    auto setFlag = [&](const std::string& name, bool db::TimerRuleGroup::*flag) {
        auto found = std::find_if(timer.RulesGroups.begin(), timer.RulesGroups.end(),
                                  [&](const db::TimerRuleGroup& g) { return g.ID == name; });
        if (found != timer.RulesGroups.end()) {
            (*found).*flag = true;
            return;
        }
        db::TimerRuleGroup group;
        group.ID = name;
        group.RuleGroup = name;
        group.*flag = true;
        timer.RulesGroups.push_back(std::move(group));
    };
    std::optional<std::string> name, oldName, hr, min, sec;
    auto first = [](std::optional<std::string>& field, const std::string& value) {
        if (!field) field = value;
    };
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
            timer.Retrigger = true;
        }
    }
    timer.TimerId = name && !name->empty() ? *name : std::string(kNewTimerName);
    form.OldName = oldName.value_or("");
    struct Part {
        const std::optional<std::string>& text;
        std::string_view label;
        std::int64_t& value;
    };
    for (const Part& part :
         {Part{hr, "Hours", timer.Hr}, Part{min, "Minutes", timer.Min}, Part{sec, "Seconds", timer.Sec}}) {
        DurationPart parsed = parseDurationPart(part.text.value_or(""), part.label);
        part.value = parsed.value;
        if (form.Error.empty()) form.Error = std::move(parsed.error);
    }
    return form;
}

db::Timer newTimerPlaceholder(std::vector<db::TimerRuleGroup> offered) {
    db::Timer timer;
    timer.TimerId = std::string(kNewTimerName);
    timer.Retrigger = true;
    for (auto& group : offered) group.Start = group.Stop = false;
    timer.RulesGroups = std::move(offered);
    return timer;
}

std::vector<db::TimerRuleGroup> mergeTimerGroups(const std::vector<db::TimerRuleGroup>& stored,
                                                 std::vector<db::TimerRuleGroup> offered) {
    for (auto& group : offered) {
        auto found = std::find_if(stored.begin(), stored.end(),
                                  [&](const db::TimerRuleGroup& s) { return s.RuleGroup == group.RuleGroup; });
        group.Start = found != stored.end() && found->Start;
        group.Stop = found != stored.end() && found->Stop;
    }
    return offered;
}

void markRunning(std::vector<db::Timer>& timers, const std::vector<automation::timerRule>& queue) {
    for (auto& timer : timers) {
        timer.IsRunning = std::any_of(queue.begin(), queue.end(), [&](const automation::timerRule& entry) {
            return entry.TimerId == timer.TimerId;
        });
    }
}

std::vector<TimerEvent> timerEvents(const std::vector<automation::timerRule>& queue) {
    std::vector<TimerEvent> events;
    events.reserve(queue.size());
    for (const auto& entry : queue) events.push_back({entry.TimerId, entry.RuleID, entry.Counter, entry.Retrigger});
    return events;
}

std::string durationText(const db::Timer& timer) {
    return std::to_string(timer.Hr) + "h " + std::to_string(timer.Min) + "m " + std::to_string(timer.Sec) + "s";
}

}  // namespace vyrn::handlers
