// The timer pages: "/timers.html" (the list, the new and edit forms, delete and save) and
// "/timer-status.html" (the timer queue and the recent actions).
#pragma once

#include <vector>

#include "automation/recent_actions.hpp"
#include "db/timers.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/render.hpp"
#include "handlers/request_context.hpp"
#include "handlers/timer_model.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// What the timer page shows.
struct TimersPage {
    PageCommon common;
    PageMode mode = PageMode::List;
    std::vector<db::Timer> timers;  // the list's timers, or the form's one timer, with their groups
};

// What the timer status page shows.
struct TimerStatusPage {
    PageCommon common;
    std::vector<TimerEvent> events;                       // the queue, in queue order
    std::vector<automation::RecentAction> recentActions;  // newest first, at most kRecentActionsShown
};

// The list, or the new or edit form, by the query (selectTimersGet); a visitor gets the login
// prompt, and nothing is read for them.
void handleTimersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// The delete link ("delete" in the query): deletes the timer the query's "id" names.
void handleTimersDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
// Saves a timer form, then answers with the page of the same address.
void handleTimersPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

void handleTimerStatusGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

// layout.html with timers.html in the page's mode.
void renderTimersPage(http::HttpResponse& response, TemplateRegistry& templates, const TimersPage& page);

// layout.html with timer-status.html, its queue table and the recent actions.
void renderTimerStatusPage(http::HttpResponse& response, TemplateRegistry& templates, const TimerStatusPage& page);

}  // namespace vyrn::handlers
