// The schedule pages: "/schedule.html" (the list, the new and edit forms, the form's preview,
// delete and save) and "/schedule-status.html" (the stored schedules with their run times and the
// recent actions).
#pragma once

#include <vector>

#include "automation/recent_actions.hpp"
#include "automation/schedules.hpp"
#include "db/schedules.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// What the schedule page shows.
struct SchedulePage {
    PageCommon common;
    PageMode mode = PageMode::List;
    std::vector<db::Schedule> schedules;  // the list's schedules, or the form's one, with their targets
    // The coming firings of each of the schedules, in the same order.
    std::vector<std::vector<automation::UpcomingRun>> upcomingRuns;
};

// What the schedule status page shows.
struct ScheduleStatusPage {
    PageCommon common;
    std::vector<db::Schedule> schedules;
    std::vector<automation::RecentAction> recentActions;  // newest first, at most kRecentActionsShown
};

// The list, or the new or edit form, by the query (selectScheduleGet); a visitor gets the login
// prompt, and nothing is read for them.
void handleScheduleGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// The form's preview of a cron string being typed ("preview" in the query), as JSON.
void handleSchedulePreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// The delete link ("delete" in the query): deletes the schedule the query's "id" names.
void handleScheduleDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Saves a schedule form (or deletes the schedule its "delete" field names), reloads the cron
// scheduler and returns to the list; a refused form goes back to itself with the message.
void handleSchedulePost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

void handleScheduleStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with schedule.html in the page's mode.
void renderSchedulePage(http::HttpResponse& response, TemplateRegistry& templates, const SchedulePage& page);

// layout.html with schedule-status.html, its schedule table and the recent actions.
void renderScheduleStatusPage(http::HttpResponse& response, TemplateRegistry& templates,
                              const ScheduleStatusPage& page);

}  // namespace vyrn::handlers
