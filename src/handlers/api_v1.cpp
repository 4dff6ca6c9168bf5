#include "handlers/api_v1.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "automation/rule_groups.hpp"
#include "automation/schedules.hpp"
#include "automation/timer_engine.hpp"
#include "db/schedules.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/peer_address.hpp"
#include "nx/callback_body.hpp"
#include "nx/devices.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

using Query = std::map<std::string, std::string>;

// The VMS-facing requests come from the VMS server on this machine; from anywhere else they are
// refused with 403 and change nothing.
bool refuseUnlessLoopback(http::HttpResponse& response, const http::HttpRequest& request) {
    if (isLoopbackPeer(request.peerAddress)) return false;
    platform::logDebug("API request refused from a non-loopback address", {{"requestURI", request.target}});
    response.status = 403;
    return true;
}

// "/api/v1/?eventrules&create&id=G" makes G's soft trigger; otherwise "enable" anywhere in the
// target (an id that contains it too) applies G.
void handleEventRulesGet(http::HttpResponse& response, const http::HttpRequest& request, const Query& query,
                         RequestContext& ctx) {
    std::string id = firstValue(query, "id");
    if (ctx.isAuthUser && !id.empty()) {
        if (query.contains("create")) {
            (void)automation::createRuleGroupSoftTrigger(ctx.vms(), id);
        } else if (request.target.find("enable") != std::string::npos) {
            automation::enableProfile(ctx.vms(), id);
        }
    }
    redirect(response, "/profiles.html");
}

// "/api/v1/?timers&create&id=T" makes T's soft trigger; "&enable" starts or retriggers T.
void handleTimersAPI(http::HttpResponse& response, const Query& query, RequestContext& ctx) {
    std::string id = firstValue(query, "id");
    if (ctx.isAuthUser && !id.empty()) {
        if (query.contains("create")) {
            auto answer = nx::createVyrnSoftTrigger(ctx.vms(), id, {}, nx::kModuleTimers);
            platform::logDebug("Creating timer soft trigger",
                               {{"event", nx::maskUrlPasswords(answer.value_or(std::string()))}});
        } else if (query.contains("enable")) {
            automation::timerEngine().triggerTimer(id, automation::TriggerOrigin::PageButton);
        }
    }
    redirect(response, "/timers.html");
}

// "/api/v1/?schedule&enable&id=S" applies S's targets now (the "Apply Now" button); the skip
// count is left as it is.
void handleScheduleAPI(http::HttpResponse& response, const Query& query, RequestContext& ctx) {
    std::string id = firstValue(query, "id");
    if (ctx.isAuthUser && query.contains("enable") && !id.empty() && !db::getSchedule(id).ScheduleId.empty()) {
        platform::logInfo("Manually executing schedule", {{"scheduleId", id}});
        automation::applyScheduleNow(ctx.vms(), id);
    }
    redirect(response, "/schedule.html");
}

// The raw queue entry: "?timer&counter=N&ruleId=G[_stop]&retrigger=true", no timer involved.
void handleTimerGet(const Query& query) {
    automation::timerRule entry;
    std::string counter = firstValue(query, "counter");
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(counter.data(), counter.data() + counter.size(), value);
    entry.Counter = error == std::errc() && end == counter.data() + counter.size() ? value : 0;
    entry.RuleID = firstValue(query, "ruleId");
    entry.Retrigger = firstValue(query, "retrigger") == "true";
    automation::timerEngine().addTimerEvent(std::move(entry));
}

// A camera's live picture for the camera passwords page. Without a login there is no image (401);
// an ID that is not a camera ID never reaches the VMS (400); no image from the VMS is 404.
void handleThumbnailGet(http::HttpResponse& response, const Query& query, RequestContext& ctx) {
    response.setHeader("Cache-Control", "no-store");
    if (!ctx.isAuthUser) {
        response.status = 401;
        return;
    }
    std::string id = firstValue(query, "thumbnail");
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

}  // namespace

ApiV1Get selectApiV1Get(const Query& query) {
    static constexpr std::array<std::pair<const char*, ApiV1Get>, 6> kKeys = {{
        {"thumbnail", ApiV1Get::Thumbnail},
        {"eventrules", ApiV1Get::EventRules},
        {"callback", ApiV1Get::Callback},
        {"timer", ApiV1Get::Timer},
        {"timers", ApiV1Get::Timers},
        {"schedule", ApiV1Get::Schedule},
    }};
    for (const auto& [key, operation] : kKeys) {
        if (query.contains(key)) return operation;
    }
    return ApiV1Get::None;
}

void handleAPIV1Get(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // A query that cannot be decoded names no operation.
    auto parsed = parseQuery(request.target);
    Query query = parsed ? std::move(*parsed) : Query{};
    switch (selectApiV1Get(query)) {
        case ApiV1Get::Thumbnail: return handleThumbnailGet(response, query, ctx);
        case ApiV1Get::EventRules: return handleEventRulesGet(response, request, query, ctx);
        case ApiV1Get::Callback:
            if (refuseUnlessLoopback(response, request)) return;
            platform::logDebug("GET callback received from Nx Server, currently only POST is supported.",
                               {{"requestURI", request.target}});
            response.status = 200;
            return;
        case ApiV1Get::Timer:
            if (refuseUnlessLoopback(response, request)) return;
            handleTimerGet(query);
            response.status = 200;
            return;
        case ApiV1Get::Timers: return handleTimersAPI(response, query, ctx);
        case ApiV1Get::Schedule: return handleScheduleAPI(response, query, ctx);
        case ApiV1Get::None: response.status = 200; return;
    }
}

void handleAPIV1Post(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto query = parseQuery(request.target);
    if (!query || !query->contains("callback")) {
        platform::logDebug("Default case hit in POST /api/v1/",
                           {{"requestURI", request.target}, {"body", request.body}});
        response.status = 200;
        return;
    }
    if (refuseUnlessLoopback(response, request)) return;
    nx::callbackJson callback = nx::decodeCallback(request.body);
    platform::logDebug("POST callback received from Nx Server",
                       {{"requestURI", request.target}, {"body", request.body}});
    if (callback.Module == nx::kModuleEventRules) {
        if (!callback.NameAction.empty()) automation::enableProfile(ctx.vms(), callback.NameAction);
    } else if (callback.Module == nx::kModuleTimers) {
        automation::timerEngine().triggerTimer(callback.NameAction, automation::TriggerOrigin::VmsCallback);
    }
    response.status = 200;
}

}  // namespace vyrn::handlers
