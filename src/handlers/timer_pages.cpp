#include "handlers/timer_pages.hpp"

#include "automation/automation.hpp"
#include "automation/recent_actions.hpp"
#include "automation/timer_engine.hpp"
#include "automation/timers.hpp"
#include "db/timers.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/status_board_view.hpp"
#include "handlers/timer_model.hpp"
#include "handlers/validation.hpp"
#include "platform/log.hpp"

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

TimersPage pageFor(const RequestContext& ctx, PageMode mode) {
    TimersPage page;
    page.common = commonFor(ctx);
    page.mode = mode;
    return page;
}

// The stores and the queue are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleTimersListGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    TimersPage page = pageFor(ctx, PageMode::List);
    if (ctx.isAuthUser) {
        page.timers = db::getTimers(ctx.database());
        // One copy of the queue, so every badge on the page reflects the same moment.
        markRunning(page.timers, ctx.automation().timers().snapshot());
    }
    renderTimersPage(response, ctx.templates(), page);
}

void handleTimersNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    TimersPage page = pageFor(ctx, PageMode::New);
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) page.timers.push_back(newTimerPlaceholder(db::getProfilesForTimers(ctx.database())));
    renderTimersPage(response, ctx.templates(), page);
}

void handleTimersEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/timers.html");

    TimersPage page = pageFor(ctx, PageMode::Edit);
    page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        db::Timer timer = db::getTimer(ctx.database(), name);
        if (timer.TimerId.empty()) return redirect(response, "/timers.html");
        timer.RulesGroups = mergeTimerGroups(timer.RulesGroups, db::getProfilesForTimers(ctx.database()));
        page.timers.push_back(std::move(timer));
    }
    renderTimersPage(response, ctx.templates(), page);
}

}  // namespace

void handleTimersGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    switch (selectTimersGet(request.target)) {
        case TimersGet::New: return handleTimersNewGet(response, request, ctx);
        case TimersGet::Edit: return handleTimersEditGet(response, request, ctx);
        // The delete link has a route of its own; a form posted to it is answered with the list.
        case TimersGet::List:
        case TimersGet::Delete: return handleTimersListGet(response, request, ctx);
    }
}

void handleTimersDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    std::string id = query ? firstValue(*query, "id") : std::string();
    if (id.empty()) {
        platform::logDebug("No timer ID provided for deletion");
    } else {
        // Entries the timer has queued stay: the engine still carries them out.
        automation::removeTimer(ctx.vms(), ctx.automation(), id);
        platform::logDebug("Deleted timer", {{"timerId", id}});
    }
    redirect(response, "/timers.html");
}

void handleTimersPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto fields = readPostedForm(response, request);
    if (!fields) return;
    TimerForm form = readTimerForm(*fields);
    std::string message = firstFormError(form);
    if (!message.empty()) {
        return handleValidationError(response, request, message, formContext(form.OldName), "timers");
    }
    // A rename moves the schedule targets and the VMS rules too; the queue is left as it is.
    automation::saveTimer(ctx.vms(), ctx.automation(), form.Timer, form.OldName);
    answerWithPage(response, request, ctx, handleTimersGet);
}

void handleTimerStatusGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    TimerStatusPage page;
    page.common = commonFor(ctx);
    if (ctx.isAuthUser) {
        page.events = timerEvents(ctx.automation().timers().snapshot());
        page.recentActions = ctx.automation().recentActions().newest(kRecentActionsShown);
    }
    renderTimerStatusPage(response, ctx.templates(), page);
}

}  // namespace vyrn::handlers
