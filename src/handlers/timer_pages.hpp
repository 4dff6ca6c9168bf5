// The timer pages: "/timers.html" (the list, the new and edit forms, delete and save) and
// "/timer-status.html" (the timer queue and the recent actions).
#pragma once

#include "handlers/html_out.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// Picks the page by the query's keys: "new" the new form, "edit" the edit form, no "delete" the
// list, else the delete handler (selectTimersGet).
void handleTimersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleTimersListGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleTimersNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleTimersEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleTimersDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// Saves a timer form, then answers as the GET router does for the same request.
void handleTimersPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

void handleTimerStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with timers.html; page.Content picks the mode ("Timers", "New Timer", "Edit Timer"),
// page.Timers the timers with their groups.
void renderTimersPage(http::HttpResponse& response, const HtmlOut& page);

// layout.html with timer-status.html and partials/recent-actions.html, from page.TimerEvents and
// page.RecentActions.
void renderTimerStatusPage(http::HttpResponse& response, const HtmlOut& page);

}  // namespace vyrn::handlers
