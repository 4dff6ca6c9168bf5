#include "handlers/api_v1.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/peer_address.hpp"
#include "nx/rule_sync.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

namespace {

using Query = std::map<std::string, std::string>;

std::string firstValue(const Query& query, const std::string& key) {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// The VMS-facing requests come from the VMS server on this machine; from anywhere else they are
// refused with 403 and change nothing.
bool refuseUnlessLoopback(platform::HttpResponse& response, const platform::HttpRequest& request) {
    if (isLoopbackPeer(request.peerAddress)) return false;
    platform::logDebug("API request refused from a non-loopback address",
                       {{"requestURI", request.target}, {"peer", request.peerAddress}});
    response.status = 403;
    return true;
}

// "/api/v1/?eventrules&create&id=G" makes G's soft trigger; otherwise "enable" anywhere in the
// target (an id that contains it too) applies G.
void handleEventRulesGet(platform::HttpResponse& response, const platform::HttpRequest& request, const Query& query,
                         bool isAuthUser) {
    std::string id = firstValue(query, "id");
    if (isAuthUser && !id.empty()) {
        if (query.contains("create")) {
            auto answer = nx::createVyrnSoftTrigger(id, {}, nx::kModuleEventRules);
            platform::logDebug("Creating rule", {{"event", answer.value_or(std::string())}});
        } else if (request.target.find("enable") != std::string::npos) {
            nx::enableProfile(id);
        }
    }
    redirect(response, "/profiles.html");
}

std::optional<std::string> textMember(const nlohmann::json& object, std::string_view key, bool& typeError) {
    const nlohmann::json* match = nullptr;
    for (const auto& [name, value] : object.items()) {
        if (name == key) {
            match = &value;
            break;
        }
        if (!match && platform::equalsIgnoreCase(name, key)) match = &value;
    }
    if (!match || match->is_null()) return std::nullopt;
    if (!match->is_string()) {
        typeError = true;
        return std::nullopt;
    }
    return match->get<std::string>();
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

callbackJson decodeCallback(std::string_view body) {
    auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return {};
    bool typeError = false;
    callbackJson callback;
    callback.Module = textMember(parsed, "module", typeError).value_or("");
    callback.NameAction = textMember(parsed, "name_action", typeError).value_or("");
    if (typeError) return {};
    return callback;
}

void handleAPIV1Get(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                    const db::systemStatus&) {
    // A query that cannot be decoded names no operation.
    auto parsed = parseQuery(request.target);
    Query query = parsed ? std::move(*parsed) : Query{};
    switch (selectApiV1Get(query)) {
        case ApiV1Get::Thumbnail:
            // Without a login there is no image: 401 with an empty body. The image itself comes
            // with the device views; until then the reply carries the type and no bytes.
            if (!isAuthUser) {
                response.status = 401;
                return;
            }
            response.status = 200;
            response.setHeader("Content-Type", "image/jpeg;base64");
            return;
        case ApiV1Get::EventRules:
            return handleEventRulesGet(response, request, query, isAuthUser);
        case ApiV1Get::Callback:
            if (refuseUnlessLoopback(response, request)) return;
            platform::logDebug("GET callback received from Nx Server, currently only POST is supported.",
                               {{"requestURI", request.target}});
            response.status = 200;
            return;
        case ApiV1Get::Timer:
            if (refuseUnlessLoopback(response, request)) return;
            // The raw queue entry joins with the timer engine; until then nothing is queued.
            response.status = 200;
            return;
        case ApiV1Get::Timers:
            // Starting a timer and its soft trigger join with the timer engine.
            return redirect(response, "/timers.html");
        case ApiV1Get::Schedule:
            // Applying a schedule now joins with the cron schedules.
            return redirect(response, "/schedule.html");
        case ApiV1Get::None:
            response.status = 200;
            return;
    }
}

void handleAPIV1Post(platform::HttpResponse& response, const platform::HttpRequest& request,
                     const db::systemStatus&) {
    auto query = parseQuery(request.target);
    if (!query || !query->contains("callback")) {
        platform::logDebug("Default case hit in POST /api/v1/",
                           {{"requestURI", request.target}, {"body", request.body}});
        response.status = 200;
        return;
    }
    if (refuseUnlessLoopback(response, request)) return;
    callbackJson callback = decodeCallback(request.body);
    platform::logDebug("POST callback received from Nx Server",
                       {{"requestURI", request.target}, {"body", request.body}});
    if (callback.Module == nx::kModuleEventRules) {
        if (!callback.NameAction.empty()) nx::enableProfile(callback.NameAction);
    } else if (callback.Module == nx::kModuleTimers) {
        // Starting the timer (triggerTimer) joins with the timer engine; the record above is all
        // that happens until then.
    }
    response.status = 200;
}

}  // namespace vyrn::handlers
