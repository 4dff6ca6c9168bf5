#include "handlers/timer_pages.hpp"

#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "automation/timers.hpp"
#include "db/timers.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_modes.hpp"
#include "handlers/request_handler.hpp"
#include "handlers/timer_model.hpp"
#include "handlers/timer_view.hpp"
#include "handlers/validation.hpp"
#include "platform/log.hpp"
#include "platform/percent_encoding.hpp"

namespace vyrn::handlers {

namespace {

// The first message of the checks a form must pass, in the order of the form: the name, the
// duration, the rule groups. Empty when the form may be saved.
std::string firstFormError(const TimerForm& form) {
    std::string message = validateNoSpaces(form.Timer.TimerId, "Timer name");
    if (message.empty()) message = form.Error;
    for (const auto& group : form.Timer.RulesGroups) {
        if (!message.empty()) break;
        message = validateNoSpaces(group.RuleGroup, "Rule group name");
    }
    return message;
}

}  // namespace

void handleTimersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    switch (selectTimersGet(request.target)) {
        case TimersGet::New: return handleTimersNewGet(response, request, ctx);
        case TimersGet::Edit: return handleTimersEditGet(response, request, ctx);
        case TimersGet::List: return handleTimersListGet(response, request, ctx);
        case TimersGet::Delete: return handleTimersDeleteGet(response, request, ctx);
    }
}

// The stores and the queue are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleTimersListGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, "Timers");
    if (ctx.isAuthUser) {
        page.Timers = db::getTimers();
        // One copy of the queue, so every badge on the page reflects the same moment.
        markRunning(page.Timers, automation::timerEngine().snapshot());
    }
    renderTimersPage(response, page);
}

void handleTimersNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, "New Timer");
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.ErrorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) page.Timers.push_back(newTimerPlaceholder(db::getProfilesForTimers()));
    renderTimersPage(response, page);
}

void handleTimersEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/timers.html");

    HtmlOut page = pageFor(ctx, "Edit Timer");
    page.ErrorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        db::Timer timer = db::getTimer(name);
        if (timer.TimerId.empty()) return redirect(response, "/timers.html");
        timer.RulesGroups = mergeTimerGroups(timer.RulesGroups, db::getProfilesForTimers());
        page.Timers.push_back(std::move(timer));
    }
    renderTimersPage(response, page);
}

void handleTimersDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    if (!ctx.isAuthUser) return redirect(response, "/timers.html");
    auto query = parseQuery(request.target);
    std::string id = query ? firstValue(*query, "id") : std::string();
    if (id.empty()) {
        platform::logDebug("No timer ID provided for deletion");
    } else {
        // Entries the timer has queued stay: the engine still carries them out.
        automation::removeTimer(ctx.vms(), id);
        platform::logDebug("Deleted timer", {{"timerId", id}});
    }
    redirect(response, "/timers.html");
}

void handleTimersPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto fields = readPostedForm(response, request, ctx.isAuthUser);
    if (!fields) return;
    TimerForm form = readTimerForm(*fields);
    std::string message = firstFormError(form);
    if (!message.empty()) {
        return handleValidationError(response, request, message, formContext(form.OldName), "timers");
    }
    // A rename moves the schedule targets and the VMS rules too; the queue is left as it is.
    automation::saveTimer(ctx.vms(), form.Timer, form.OldName);
    answerAsGet(response, request);
}

void handleTimerStatusGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    HtmlOut page = pageFor(ctx, {});
    if (ctx.isAuthUser) {
        page.TimerEvents = timerEvents(automation::timerEngine().snapshot());
        page.RecentActions = automation::getRecentActions(kRecentActionsShown);
    }
    renderTimerStatusPage(response, page);
}

}  // namespace vyrn::handlers
