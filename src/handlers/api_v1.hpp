// The automation API under "/api/v1/": the pages' action links and the VMS's callbacks.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "handlers/request_context.hpp"
#include "http/http.hpp"

namespace vyrn::handlers {

// The operation of a GET: the first of these query keys that is present, with or without a value.
enum class ApiV1Get {
    Thumbnail,   // "thumbnail": a camera's thumbnail
    EventRules,  // "eventrules": rule-group actions
    Callback,    // "callback": the VMS calls back by POST only
    Timer,       // "timer": a raw timer-queue entry
    Timers,      // "timers": timer actions
    Schedule,    // "schedule": apply a schedule now
    None,
};
ApiV1Get selectApiV1Get(const std::map<std::string, std::string>& query);

// Page-facing operations act only for a logged-in user, VMS-facing ones only for a loopback
// peer; the response is the same either way, except as noted in the implementation.
void handleAPIV1Get(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);
void handleAPIV1Post(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
