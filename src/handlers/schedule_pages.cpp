#include "handlers/schedule_pages.hpp"

#include "automation/automation.hpp"
#include "automation/cron_scheduler.hpp"
#include "automation/recent_actions.hpp"
#include "automation/schedules.hpp"
#include "db/rule_groups.hpp"
#include "db/timers.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/schedule_model.hpp"
#include "handlers/status_board_view.hpp"
#include "handlers/validation.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

// Each schedule on the page previews this many coming firings.
constexpr std::size_t kUpcomingRunsShown = 5;

// One moment for the whole page: NextRun, ScheduledTime and the preview of every schedule are
// counted from it, so they agree even when the page is built across a minute's turn.
platform::ManualClock pageClock() { return platform::ManualClock(platform::systemClock().wallNow()); }

std::vector<std::string> timerNames(db::Database& database) {
    std::vector<std::string> names;
    for (const auto& timer : db::getTimers(database)) names.push_back(timer.TimerId);
    return names;
}

std::vector<std::string> groupNames(db::Database& database) {
    const std::vector<db::Profile> groups = db::getProfiles(database);
    std::vector<std::string> names;
    names.reserve(groups.size());
    for (const auto& group : groups) names.push_back(group.ProfileId);
    return names;
}

void addUpcomingRuns(SchedulePage& page, const platform::Clock& clock) {
    page.upcomingRuns.clear();
    for (const auto& schedule : page.schedules) {
        page.upcomingRuns.push_back(
            automation::upcomingRuns(schedule.CronString, schedule.Skip, kUpcomingRunsShown, clock));
    }
}

SchedulePage pageFor(const RequestContext& ctx, PageMode mode) {
    SchedulePage page;
    page.common = commonFor(ctx);
    page.mode = mode;
    return page;
}

// The stores and run times are read only for a visitor who is shown the data; the others get the
// login prompt.

void handleScheduleListGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    SchedulePage page = pageFor(ctx, PageMode::List);
    if (auto query = parseQuery(request.target)) page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        auto clock = pageClock();
        page.schedules = automation::getSchedules(ctx.database(), clock);
        addUpcomingRuns(page, clock);
    }
    renderSchedulePage(response, ctx.templates(), page);
}

void handleScheduleNewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    SchedulePage page = pageFor(ctx, PageMode::New);
    // An unreadable query shows the form without a message.
    if (auto query = parseQuery(request.target)) page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        page.schedules.push_back(
            newSchedulePlaceholder(offeredTargets({}, groupNames(ctx.database()), timerNames(ctx.database()))));
        auto clock = pageClock();
        addUpcomingRuns(page, clock);
        // The placeholder is not stored, so its run times come from the preview.
        db::Schedule& placeholder = page.schedules.front();
        const auto& runs = page.upcomingRuns.front();
        if (!runs.empty()) placeholder.NextRun = placeholder.ScheduledTime = runs.front().Time;
    }
    renderSchedulePage(response, ctx.templates(), page);
}

void handleScheduleEditGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    std::string name = firstValue(*query, "name");
    if (name.empty()) return redirect(response, "/schedule.html");

    SchedulePage page = pageFor(ctx, PageMode::Edit);
    page.common.errorMessage = firstValue(*query, "error");
    if (ctx.isAuthUser) {
        auto clock = pageClock();
        db::Schedule schedule = automation::getSchedule(ctx.database(), name, clock);
        if (schedule.ScheduleId.empty()) return redirect(response, "/schedule.html");
        schedule.Targets = offeredTargets(schedule.Targets, groupNames(ctx.database()), timerNames(ctx.database()));
        page.schedules.push_back(std::move(schedule));
        addUpcomingRuns(page, clock);
    }
    renderSchedulePage(response, ctx.templates(), page);
}

// Removes a schedule with its notification rules, then lets the cron scheduler drop it.
void deleteScheduleAndReload(RequestContext& ctx, const std::string& id) {
    automation::removeSchedule(ctx.vms(), ctx.automation(), id);
    ctx.automation().loadSchedules();
    platform::logDebug("Deleted schedule", {{"scheduleId", id}});
}

}  // namespace

// Read-only, so no cross-site check is needed. A visitor without a login learns nothing from it.
void handleSchedulePreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    response.setHeader("Content-Type", "application/json");
    response.setHeader("Cache-Control", "no-store");
    if (!ctx.isAuthUser) {
        response.status = 401;
        response.body = R"({"error":"Please login to preview schedules"})";
        return;
    }
    auto query = parseQuery(request.target);
    if (!query) return answerInvalidRequestUri(response);
    response.body = schedulePreviewJson(firstValue(*query, "cron"), parseSkip(firstValue(*query, "skip")),
                                        kUpcomingRunsShown, platform::systemClock());
}

void handleScheduleDeleteGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    std::string id = query ? firstValue(*query, "id") : std::string();
    if (!id.empty()) deleteScheduleAndReload(ctx, id);
    redirect(response, "/schedule.html");
}

void handleScheduleGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    switch (selectScheduleGet(request.target)) {
        case ScheduleGet::New: return handleScheduleNewGet(response, request, ctx);
        case ScheduleGet::Edit: return handleScheduleEditGet(response, request, ctx);
        // The preview and the delete link have routes of their own; a form posted to them is
        // answered with the list.
        case ScheduleGet::Preview:
        case ScheduleGet::Delete:
        case ScheduleGet::List: return handleScheduleListGet(response, request, ctx);
    }
}

void handleSchedulePost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto fields = readPostedForm(response, request);
    if (!fields) return;
    ScheduleForm form = readScheduleForm(*fields, timerNames(ctx.database()));
    if (form.Delete) {
        if (!form.Delete->empty()) deleteScheduleAndReload(ctx, *form.Delete);
        return redirect(response, "/schedule.html");
    }
    std::string message = firstScheduleFormError(form.Schedule);
    if (!message.empty()) {
        return handleValidationError(response, request, message, formContext(form.OldName), "schedule");
    }
    // A rename replaces the old schedule and carries its notification rule over in the same call.
    automation::saveSchedule(ctx.vms(), ctx.automation(), form.Schedule, form.OldName);
    ctx.automation().loadSchedules();
    redirect(response, "/schedule.html");
}

void handleScheduleStatusGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext& ctx) {
    ScheduleStatusPage page;
    page.common = commonFor(ctx);
    if (ctx.isAuthUser) {
        page.schedules = automation::getSchedules(ctx.database());
        page.recentActions = ctx.automation().recentActions().newest(kRecentActionsShown);
    }
    renderScheduleStatusPage(response, ctx.templates(), page);
}

}  // namespace vyrn::handlers
