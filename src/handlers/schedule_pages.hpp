// The schedule pages: "/schedule.html" (the list, the new and edit forms, delete and save) and
// "/schedule-status.html" (the stored schedules with their run times and the recent actions).
#pragma once

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// Picks the page by the query's keys: "new" the new form, "edit" the edit form, "delete" the
// delete link, else the list (selectScheduleGet).
void handleScheduleGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Saves a schedule form (or deletes the schedule its "delete" field names), reloads the cron
// scheduler and returns to the list; a refused form goes back to itself with the message.
void handleSchedulePost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

void handleScheduleStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with schedule.html; page.Content picks the mode ("Schedule", "New Schedule",
// "Edit Schedule"), page.Schedules the schedules with their targets and page.UpcomingRuns their
// coming firings.
void renderSchedulePage(http::HttpResponse& response, const HtmlOut& page);

// layout.html with schedule-status.html and partials/recent-actions.html, from page.Schedules and
// page.RecentActions.
void renderScheduleStatusPage(http::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
