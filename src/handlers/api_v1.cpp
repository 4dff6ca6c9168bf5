#include "handlers/api_v1.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "automation/automation.hpp"
#include "automation/rule_groups.hpp"
#include "automation/rule_sync.hpp"
#include "automation/schedules.hpp"
#include "automation/timer_engine.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/profile_model.hpp"
#include "nx/callback_body.hpp"
#include "nx/devices.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

using Query = std::map<std::string, std::string>;

// A query that cannot be decoded names nothing.
Query queryOf(const http::HttpRequest& request) {
    auto parsed = parseQuery(request.target);
    return parsed ? std::move(*parsed) : Query{};
}

// A JSON answer that is never cached.
void answerJson(http::HttpResponse& response, int status, std::string body) {
    response.status = status;
    response.setHeader("Content-Type", "application/json");
    response.setHeader("Cache-Control", "no-store");
    response.body = std::move(body);
}

void answerJsonError(http::HttpResponse& response, int status, const std::string& error) {
    // The text may hold a name from the query or words from the VMS, neither necessarily UTF-8.
    answerJson(response, status,
               nlohmann::ordered_json{{"error", error}}.dump(-1, ' ', false,
                                                             nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace

void handleEventRulesGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    Query query = queryOf(request);
    std::string id = firstValue(query, "id");
    if (!id.empty()) {
        if (query.contains("create")) {
            (void)automation::createRuleGroupSoftTrigger(ctx.vms(), id);
        } else if (request.target.find("enable") != std::string::npos) {
            automation::enableProfile(ctx.vms(), ctx.database(), id);
            // The list the administrator returns to shows the group's state from the rule table.
            (void)automation::refreshRules(ctx.vms(), ctx.automation());
        }
    }
    redirect(response, "/profiles.html");
}

void handleTimersApiGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    Query query = queryOf(request);
    std::string id = firstValue(query, "id");
    if (!id.empty()) {
        if (query.contains("create")) {
            auto answer = nx::createVyrnSoftTrigger(ctx.vms(), id, {}, nx::kModuleTimers);
            platform::logDebug("Creating timer soft trigger",
                               {{"event", nx::maskUrlPasswords(answer.value_or(std::string()))}});
        } else if (query.contains("enable")) {
            ctx.automation().timers().triggerTimer(id, automation::TriggerOrigin::PageButton);
        }
    }
    redirect(response, "/timers.html");
}

// The skip count is left as it is.
void handleScheduleApiGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    Query query = queryOf(request);
    std::string id = firstValue(query, "id");
    if (query.contains("enable") && !id.empty() && !db::getSchedule(ctx.database(), id).ScheduleId.empty()) {
        platform::logInfo("Manually executing schedule", {{"scheduleId", id}});
        automation::applyScheduleNow(ctx.vms(), ctx.automation(), id);
    }
    redirect(response, "/schedule.html");
}

void handleCallbackGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext&) {
    platform::logDebug("GET callback received from Nx Server, currently only POST is supported.",
                       {{"requestURI", request.target}});
    response.status = 200;
}

void handleTimerEntryGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    Query query = queryOf(request);
    automation::timerRule entry;
    std::string counter = firstValue(query, "counter");
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(counter.data(), counter.data() + counter.size(), value);
    entry.Counter = error == std::errc() && end == counter.data() + counter.size() ? value : 0;
    entry.RuleID = firstValue(query, "ruleId");
    entry.Retrigger = firstValue(query, "retrigger") == "true";
    ctx.automation().timers().addTimerEvent(std::move(entry));
    response.status = 200;
}

// A camera's live picture for the camera passwords page. An ID that is not a camera ID never
// reaches the VMS (400); no image from the VMS is 404.
void handleThumbnailGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    response.setHeader("Cache-Control", "no-store");
    std::string id = firstValue(queryOf(request), "thumbnail");
    if (!nx::isCameraId(id)) {
        response.status = 400;
        return;
    }
    auto image = nx::getThumnail(ctx.vms(), id);
    if (!image) {
        response.status = 404;
        return;
    }
    response.status = 200;
    response.setHeader("Content-Type", "image/jpeg;base64");
    response.body = std::move(*image);
}

// Without a login there is no image.
void refuseThumbnail(http::HttpResponse& response, const http::HttpRequest&, RequestContext&) {
    response.setHeader("Cache-Control", "no-store");
    response.status = 401;
}

void handleRuleGroupPreviewGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    std::string id = firstValue(queryOf(request), "id");
    if (id.empty() || !db::hasProfile(ctx.database(), id)) {
        return answerJsonError(response, 404, "There is no rule group named \"" + id + "\".");
    }
    auto preview = automation::previewRuleGroup(ctx.vms(), ctx.database(), id);
    if (!preview) return answerJsonError(response, 502, preview.error().text());
    answerJson(response, 200, groupPreviewJson(id, *preview));
}

void refuseRuleGroupPreview(http::HttpResponse& response, const http::HttpRequest&, RequestContext&) {
    answerJsonError(response, 401, "Please Login to preview rule groups");
}

void handleApiOtherGet(http::HttpResponse& response, const http::HttpRequest&, RequestContext&) {
    response.status = 200;
}

void handleCallbackPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    nx::callbackJson callback = nx::decodeCallback(request.body);
    platform::logDebug("POST callback received from Nx Server",
                       {{"requestURI", request.target}, {"body", request.body}});
    if (callback.Module == nx::kModuleEventRules) {
        if (!callback.NameAction.empty()) automation::enableProfile(ctx.vms(), ctx.database(), callback.NameAction);
    } else if (callback.Module == nx::kModuleTimers) {
        ctx.automation().timers().triggerTimer(callback.NameAction, automation::TriggerOrigin::VmsCallback);
    }
    response.status = 200;
}

void handleApiOtherPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext&) {
    platform::logDebug("Default case hit in POST /api/v1/", {{"requestURI", request.target}, {"body", request.body}});
    response.status = 200;
}

}  // namespace vyrn::handlers
