#include "handlers/api_v1.hpp"

#include <array>
#include <utility>

#include "automation/rule_groups.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/peer_address.hpp"
#include "nx/callback_body.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

using Query = std::map<std::string, std::string>;

// The VMS-facing requests come from the VMS server on this machine; from anywhere else they are
// refused with 403 and change nothing.
bool refuseUnlessLoopback(http::HttpResponse& response, const http::HttpRequest& request) {
    if (isLoopbackPeer(request.peerAddress)) return false;
    platform::logDebug("API request refused from a non-loopback address",
                       {{"requestURI", request.target}, {"peer", request.peerAddress}});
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
        case ApiV1Get::Thumbnail:
            // Without a login there is no image: 401 with an empty body.
            // TODO(devices): the camera's image; for now the reply carries the type and no bytes.
            if (!ctx.isAuthUser) {
                response.status = 401;
                return;
            }
            response.status = 200;
            response.setHeader("Content-Type", "image/jpeg;base64");
            return;
        case ApiV1Get::EventRules: return handleEventRulesGet(response, request, query, ctx);
        case ApiV1Get::Callback:
            if (refuseUnlessLoopback(response, request)) return;
            platform::logDebug("GET callback received from Nx Server, currently only POST is supported.",
                               {{"requestURI", request.target}});
            response.status = 200;
            return;
        case ApiV1Get::Timer:
            if (refuseUnlessLoopback(response, request)) return;
            // TODO(timers): queue the raw timer entry; for now nothing is queued.
            response.status = 200;
            return;
        case ApiV1Get::Timers:
            // TODO(timers): start the timer ("enable") or create its soft trigger ("create").
            return redirect(response, "/timers.html");
        case ApiV1Get::Schedule:
            // TODO(schedules): apply the schedule now.
            return redirect(response, "/schedule.html");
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
        // TODO(timers): triggerTimer; for now the debug record above is all that happens.
    }
    response.status = 200;
}

}  // namespace vyrn::handlers
