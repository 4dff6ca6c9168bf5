// The timer pages' sections: the mode, the timers with their rule groups, the queue entries and
// the recent actions.
#include <ctemplate/template.h>

#include <array>
#include <string>

#include "handlers/entry_form_view.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/status_board_view.hpp"
#include "handlers/timer_model.hpp"
#include "handlers/timer_pages.hpp"

namespace vyrn::handlers {

namespace {

constexpr PageChrome kTimersChrome{"templates/timers.html", "Timers", "Create and manage timer configurations",
                                   "stopwatch", "to manage timers"};
constexpr PageChrome kTimerStatusChrome{"templates/timer-status.html", "Timer Status",
                                        "Monitor active timer events and execution status", "activity",
                                        "to view timer status"};

constexpr EntryForms kTimerForms{
    "timer", "Timer", "timer", "timer", "configuration", "timers.html", true, "timer-status.html", "activity"};

constexpr std::array<std::string_view, 5> kTimerEventColumns = {"Timer ID", "Rule Group", "Time Remaining", "Retrigger",
                                                                "Status"};
constexpr StatusBoard kTimerBoard{
    "/timers.html",
    "Timers",
    "/timer-status.html",
    "Queued Events",
    {"hourglass-split", "Queued Timer Events", kTimerEventColumns, "templates/timer-status.html", "TimerEventRow",
     "No timer events in queue",
     "Entries appear here while a timer runs: one for each rule group it applies when it starts and when it runs "
     "out."}};

// The Start and Stop flags are tested separately, so a row can show both marks, one or neither.
void fillGroup(ctemplate::TemplateDictionary& row, const db::TimerRuleGroup& group, PageMode mode) {
    showPageMode(row, mode);
    row.SetValue("GROUP_ID", group.ID);
    row.SetValue("GROUP_NAME", group.RuleGroup);
    if (group.Start) row.ShowSection("GROUP_START");
    if (group.Stop) row.ShowSection("GROUP_STOP");
}

// Fills one TIMER section, for an entry of the list as well as for the single timer of a form; the
// mode decides which. The running and retrigger flags together pick the buttons: stopped gives
// START_BUTTONS, running with Retrigger gives RETRIGGER_BUTTON, and running without it gives
// neither.
void fillTimer(TemplateRegistry& templates, ctemplate::TemplateDictionary& entry, const db::Timer& timer,
               std::size_t index, PageMode mode) {
    showPageMode(entry, mode);
    entry.SetValue("TIMER_ID", timer.TimerId);
    // The collapsible entry's element ID comes from the position, so no name has to be a valid ID.
    if (mode == PageMode::List) includeListEntryStart(templates, entry, kTimerForms, index);
    // The three parts go out one by one beside the combined duration text, which durationText
    // makes from the same timer.
    entry.SetValue("TIMER_HR", std::to_string(timer.Hr));
    entry.SetValue("TIMER_MIN", std::to_string(timer.Min));
    entry.SetValue("TIMER_SEC", std::to_string(timer.Sec));
    entry.SetValue("TIMER_DURATION", durationText(timer));
    if (timer.Retrigger) entry.ShowSection("TIMER_RETRIGGER");
    // The list handler calls markRunning with a queue snapshot before rendering. The new and edit
    // handlers make no such call, so there the flag stays as the timer arrived.
    if (timer.IsRunning) {
        entry.ShowSection("TIMER_RUNNING");
        // A running timer that may not be retriggered offers nothing but Edit.
        if (timer.Retrigger) entry.ShowSection("RETRIGGER_BUTTON");
    } else {
        entry.ShowSection("TIMER_STOPPED");
        entry.ShowSection("START_BUTTONS");
    }
    // With no groups the loop below adds no GROUP row, so NO_GROUPS stands in its place; the two
    // do not appear together.
    if (timer.RulesGroups.empty()) entry.ShowSection("NO_GROUPS");
    for (const auto& group : timer.RulesGroups) fillGroup(*entry.AddSectionDictionary("GROUP"), group, mode);
}

// For a visitor who is not logged in the handlers leave the timer list empty, so this must work
// with no timers: the count passed on is 0, the name is empty and no TIMER section is added.
void fillTimerSections(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict, const TimersPage& page) {
    showPageMode(dict, page.mode);
    // The emptiness test comes first because front() on an empty vector is undefined. On a form
    // the first timer is the one being edited or created.
    includeEntryForms(templates, dict, kTimerForms, page.mode, page.timers.size(),
                      page.timers.empty() ? std::string() : page.timers.front().TimerId);
    for (std::size_t i = 0; i < page.timers.size(); ++i) {
        fillTimer(templates, *dict.AddSectionDictionary("TIMER"), page.timers[i], i, page.mode);
    }
}

void fillTimerEvent(ctemplate::TemplateDictionary& row, const TimerEvent& event) {
    row.SetValue("EVENT_TIMER_ID", event.TimerId);
    row.SetValue("EVENT_RULE_ID", event.RuleID);
    row.SetValue("EVENT_RETRIGGER", event.Retrigger ? "Yes" : "No");
    // A counter above zero is shown as a number, so 3 sets EVENT_COUNTER to "3"; zero or less
    // shows EVENT_READY and no number.
    if (event.Counter > 0) {
        row.SetValueAndShowSection("EVENT_COUNTER", std::to_string(event.Counter), "EVENT_COUNTING");
    } else {
        row.ShowSection("EVENT_READY");
    }
}

void fillTimerStatusSections(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict,
                             const TimerStatusPage& page) {
    // The callback fills row i from the event at the same position, so i must stay below the count
    // passed before it. It holds the page by reference and must not be called once the page is
    // gone.
    includeStatusBoard(
        templates, dict, kTimerBoard, page.common.isAuthUser, page.events.size(),
        [&](std::size_t i, ctemplate::TemplateDictionary& cells) { fillTimerEvent(cells, page.events[i]); },
        page.recentActions);
}

}  // namespace

void renderTimersPage(http::HttpResponse& response, TemplateRegistry& templates, const TimersPage& page) {
    renderPage(response, templates, kTimersChrome, page, fillTimerSections);
}

void renderTimerStatusPage(http::HttpResponse& response, TemplateRegistry& templates, const TimerStatusPage& page) {
    renderPage(response, templates, kTimerStatusChrome, page, fillTimerStatusSections);
}

}  // namespace vyrn::handlers
