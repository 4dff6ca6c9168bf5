// The timer pages' sections: the mode, the timers with their rule groups, the queue entries and
// the recent actions.
#include "handlers/timer_view.hpp"

#include <ctemplate/template.h>

#include <string>

#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/timer_model.hpp"
#include "handlers/timer_pages.hpp"

namespace vyrn::handlers {

namespace {

constexpr PageChrome kTimersChrome{"templates/timers.html", "Timers", "Create and manage timer configurations",
                                   "stopwatch", "to manage timers"};
constexpr PageChrome kTimerStatusChrome{"templates/timer-status.html", "Timer Status",
                                        "Monitor active timer events and execution status", "activity",
                                        "to view timer status"};

void fillGroup(ctemplate::TemplateDictionary& row, const db::TimerRuleGroup& group, PageMode mode) {
    showPageMode(row, mode);
    row.SetValue("GROUP_ID", group.ID);
    row.SetValue("GROUP_NAME", group.RuleGroup);
    if (group.Start) row.ShowSection("GROUP_START");
    if (group.Stop) row.ShowSection("GROUP_STOP");
}

void fillTimer(ctemplate::TemplateDictionary& entry, const db::Timer& timer, std::size_t index, PageMode mode) {
    showPageMode(entry, mode);
    entry.SetValue("TIMER_ID", timer.TimerId);
    // The collapsible entry's element ID comes from the position, so no name has to be a valid ID.
    entry.SetIntValue("TIMER_INDEX", static_cast<long>(index));
    // The edit form remembers the name it was opened with; a new form has none.
    entry.SetValue("TIMER_NAME_OLD", mode == PageMode::Edit ? timer.TimerId : std::string());
    entry.SetValue("TIMER_HR", std::to_string(timer.Hr));
    entry.SetValue("TIMER_MIN", std::to_string(timer.Min));
    entry.SetValue("TIMER_SEC", std::to_string(timer.Sec));
    entry.SetValue("TIMER_DURATION", durationText(timer));
    if (timer.Retrigger) entry.ShowSection("TIMER_RETRIGGER");
    if (timer.IsRunning) {
        entry.ShowSection("TIMER_RUNNING");
        // A running timer that may not be retriggered offers nothing but Edit.
        if (timer.Retrigger) entry.ShowSection("RETRIGGER_BUTTON");
    } else {
        entry.ShowSection("TIMER_STOPPED");
        entry.ShowSection("START_BUTTONS");
    }
    if (timer.RulesGroups.empty()) entry.ShowSection("NO_GROUPS");
    for (const auto& group : timer.RulesGroups) fillGroup(*entry.AddSectionDictionary("GROUP"), group, mode);
}

void fillTimerSections(ctemplate::TemplateDictionary& dict, const TimersPage& page) {
    showPageMode(dict, page.mode);
    if (page.mode == PageMode::List && page.timers.empty()) dict.ShowSection("NO_TIMERS");
    for (std::size_t i = 0; i < page.timers.size(); ++i) {
        fillTimer(*dict.AddSectionDictionary("TIMER"), page.timers[i], i, page.mode);
    }
}

void fillTimerEvent(ctemplate::TemplateDictionary& row, const TimerEvent& event) {
    row.SetValue("EVENT_TIMER_ID", event.TimerId);
    row.SetValue("EVENT_RULE_ID", event.RuleID);
    row.SetValue("EVENT_RETRIGGER", event.Retrigger ? "Yes" : "No");
    if (event.Counter > 0) {
        row.SetValueAndShowSection("EVENT_COUNTER", std::to_string(event.Counter), "EVENT_COUNTING");
    } else {
        row.ShowSection("EVENT_READY");
    }
}

void fillTimerStatusSections(ctemplate::TemplateDictionary& dict, const TimerStatusPage& page) {
    dict.SetIntValue("QUEUED_EVENTS", static_cast<long>(page.events.size()));
    if (page.events.empty())
        dict.ShowSection("NO_TIMER_EVENTS");
    else
        dict.ShowSection("HAS_TIMER_EVENTS");
    for (const auto& event : page.events) fillTimerEvent(*dict.AddSectionDictionary("TIMER_EVENT"), event);
    includeRecentActions(dict, page.recentActions);
}

}  // namespace

void includeRecentActions(ctemplate::TemplateDictionary& dict, const std::vector<automation::RecentAction>& actions) {
    auto& table = includeNamedTemplate(dict, "recent-actions.html", "RecentActions");
    if (actions.empty()) return;
    table.ShowSection("HAS_RECENT_ACTIONS");
    for (const auto& action : actions) {
        auto* row = table.AddSectionDictionary("RECENT_ACTION");
        row->SetValue("ACTION_TIME", action.Timestamp);
        row->SetValue("ACTION_NAME", action.TimerId);
        row->SetValue("ACTION", action.Action);
        if (action.RuleGroup.empty()) {
            row->ShowSection("NO_TARGET");
        } else {
            row->SetValueAndShowSection("ACTION_TARGET", action.RuleGroup, "HAS_TARGET");
        }
        row->ShowSection(action.Success ? "ACTION_SUCCEEDED" : "ACTION_FAILED");
    }
}

void renderTimersPage(http::HttpResponse& response, const TimersPage& page) {
    renderPage(response, kTimersChrome, page.common,
               [&](ctemplate::TemplateDictionary& content) { fillTimerSections(content, page); });
}

void renderTimerStatusPage(http::HttpResponse& response, const TimerStatusPage& page) {
    renderPage(response, kTimerStatusChrome, page.common,
               [&](ctemplate::TemplateDictionary& content) { fillTimerStatusSections(content, page); });
}

}  // namespace vyrn::handlers
