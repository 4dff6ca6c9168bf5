// The schedule pages' sections: the mode, the schedules with their targets and coming firings,
// the status table and the recent actions.
#include <ctemplate/template.h>

#include <array>
#include <string>

#include "automation/schedules.hpp"
#include "handlers/entry_form_view.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/schedule_pages.hpp"
#include "handlers/status_board_view.hpp"

namespace vyrn::handlers {

namespace {

constexpr PageChrome kScheduleChrome{"templates/schedule.html", "Schedules", "Create and manage scheduled tasks",
                                     "calendar-event", "to manage schedules"};
constexpr PageChrome kScheduleStatusChrome{"templates/schedule-status.html", "Schedule Status",
                                           "Monitor active scheduled tasks and execution status", "calendar-check",
                                           "to view schedule status"};

constexpr EntryForms kScheduleForms{"schedule",      "Schedule",      "schedule", "schedule",
                                    "configuration", "schedule.html", true,       "schedule-status.html",
                                    "calendar-check"};

// Headings are matched to the cells of the ScheduleRow template by position only, so reordering
// one means reordering the other. The board's table keeps a span over this array, not a copy, so
// the array needs static storage.
constexpr std::array<std::string_view, 5> kScheduleColumns = {"Schedule ID", "Next Run", "Scheduled Time", "Skip Count",
                                                              "Cron String"};
// The row template ScheduleRow is looked up in the status page's own template file, so renaming it
// there breaks the rows here.
constexpr StatusBoard kScheduleBoard{
    "/schedule.html",
    "Schedules",
    "/schedule-status.html",
    "Active Schedules",
    {"calendar-event", "Active Schedules", kScheduleColumns, "templates/schedule-status.html", "ScheduleRow",
     "No active schedules", "Schedules appear here once they are saved on the schedules page."}};

// Shows exactly one of three type sections for a target, so the template needs no fallback of its
// own. TARGET_INCLUDED is independent of the type: on an edit form for a schedule that stores
// group A while groups A and B exist, A gets the section and B is listed without it.
void fillTarget(ctemplate::TemplateDictionary& row, const db::ScheduleTarget& target, PageMode mode) {
    showPageMode(row, mode);
    row.SetValue("TARGET_NAME", target.TargetId);
    if (target.TargetType == automation::kTargetRuleGroup) {
        row.ShowSection("TARGET_IS_RULE_GROUP");
    } else if (target.TargetType == automation::kTargetTimer) {
        row.ShowSection("TARGET_IS_TIMER");
    } else {
        // Written by hand or by a later release: shown as stored, linked nowhere.
        row.SetValueAndShowSection("TARGET_TYPE", target.TargetType, "TARGET_IS_OTHER");
    }
    if (target.Include) row.ShowSection("TARGET_INCLUDED");
}

// HAS_UPCOMING_RUNS is shown once around the whole block, while UPCOMING_RUN repeats for each
// firing. With no runs neither appears. Each firing shows either RUN_SKIPPED or RUN_ACTS, so
// firings used up by the skip count stay visible in the preview.
void fillUpcomingRuns(ctemplate::TemplateDictionary& entry, const std::vector<automation::UpcomingRun>& runs) {
    if (!runs.empty()) entry.ShowSection("HAS_UPCOMING_RUNS");
    for (const auto& run : runs) {
        auto* row = entry.AddSectionDictionary("UPCOMING_RUN");
        row->SetValue("RUN_TIME", run.Time);
        row->ShowSection(run.Skipped ? "RUN_SKIPPED" : "RUN_ACTS");
    }
}

// Fills one schedule's entry, for the list as well as for the forms; `index` matters only in list
// mode.
void fillSchedule(TemplateRegistry& templates, ctemplate::TemplateDictionary& entry, const db::Schedule& schedule,
                  const std::vector<automation::UpcomingRun>& runs, std::size_t index, PageMode mode) {
    showPageMode(entry, mode);
    entry.SetValue("SCHEDULE_ID", schedule.ScheduleId);
    // Element IDs come from the position, so no name has to be a valid ID; the form's single
    // schedule keeps the plain field IDs its script and labels use.
    if (mode == PageMode::List) includeListEntryStart(templates, entry, kScheduleForms, index);
    // The third schedule of a list gets "_2" and a form gets an empty suffix. The number is a
    // position in this one rendering, not a lasting identity: it shifts when a schedule is added
    // or removed.
    entry.SetValue("ID_SUFFIX", mode == PageMode::List ? "_" + std::to_string(index) : std::string());
    entry.SetValue("CRON_STRING", schedule.CronString);
    entry.SetValue("SKIP", std::to_string(schedule.Skip));
    entry.SetValue("NEXT_RUN", schedule.NextRun);
    entry.SetValue("SCHEDULED_TIME", schedule.ScheduledTime);
    // Decided by ScheduledTime, not NextRun. The new form's placeholder passes as scheduled
    // because its handler copies the first coming firing into both fields before rendering.
    entry.ShowSection(schedule.ScheduledTime.empty() ? "NOT_SCHEDULED" : "IS_SCHEDULED");
    fillUpcomingRuns(entry, runs);
    // On a new form this happens when there are neither rule groups nor timers to offer.
    if (schedule.Targets.empty()) entry.ShowSection("NO_TARGETS");
    for (const auto& target : schedule.Targets) fillTarget(*entry.AddSectionDictionary("TARGET"), target, mode);
}

void fillScheduleSections(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict, const SchedulePage& page) {
    const PageMode mode = page.mode;
    showPageMode(dict, mode);
    // For a visitor the schedules are empty, and front() on an empty vector is undefined, hence
    // the empty name instead. In list mode the name passed is simply that of the first schedule.
    includeEntryForms(templates, dict, kScheduleForms, mode, page.schedules.size(),
                      page.schedules.empty() ? std::string() : page.schedules.front().ScheduleId);
    // Being a named constant of the same type as the page's entries, it lets `runs` below refer to
    // either one without a copy.
    static const std::vector<automation::UpcomingRun> kNoRuns;
    for (std::size_t i = 0; i < page.schedules.size(); ++i) {
        // Schedules and runs are paired by index, so both vectors must be filled in the same
        // order. A missing tail is tolerated: with three schedules and two run lists, the third is
        // shown without coming firings.
        const auto& runs = i < page.upcomingRuns.size() ? page.upcomingRuns[i] : kNoRuns;
        fillSchedule(templates, *dict.AddSectionDictionary("SCHEDULE"), page.schedules[i], runs, i, mode);
    }
}

// The cells of one status table row. Only a positive Skip counts as skipping: 2 shows SKIPPING,
// while 0 and -1 show NOT_SKIPPING, with the number itself printed either way.
void fillStatusRow(ctemplate::TemplateDictionary& row, const db::Schedule& schedule) {
    row.SetValue("SCHEDULE_ID", schedule.ScheduleId);
    row.SetValue("NEXT_RUN", schedule.NextRun);
    row.SetValue("SCHEDULED_TIME", schedule.ScheduledTime);
    row.SetValue("CRON_STRING", schedule.CronString);
    row.SetValue("SKIP", std::to_string(schedule.Skip));
    row.ShowSection(schedule.Skip > 0 ? "SKIPPING" : "NOT_SKIPPING");
}

void fillScheduleStatusSections(TemplateRegistry& templates, ctemplate::TemplateDictionary& dict,
                                const ScheduleStatusPage& page) {
    // The row count and the lambda must use the same vector, since the board calls the lambda with
    // each index below that count. Capturing `page` by reference is enough because the rows are
    // filled before includeStatusBoard returns.
    includeStatusBoard(
        templates, dict, kScheduleBoard, page.common.isAuthUser, page.schedules.size(),
        [&](std::size_t i, ctemplate::TemplateDictionary& cells) { fillStatusRow(cells, page.schedules[i]); },
        page.recentActions);
}

}  // namespace

void renderSchedulePage(http::HttpResponse& response, TemplateRegistry& templates, const SchedulePage& page) {
    renderPage(response, templates, kScheduleChrome, page, fillScheduleSections);
}

void renderScheduleStatusPage(http::HttpResponse& response, TemplateRegistry& templates,
                              const ScheduleStatusPage& page) {
    renderPage(response, templates, kScheduleStatusChrome, page, fillScheduleStatusSections);
}

}  // namespace vyrn::handlers
