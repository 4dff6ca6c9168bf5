// The automation API under "/api/v1/": the pages' action links and the VMS's callbacks.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "db/system_status.hpp"
#include "platform/http.hpp"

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

// The body of a VMS callback.
struct callbackJson {
    std::string Module;      // "module": "eventRules" or "timers"
    std::string NameAction;  // "name_action": the rule group's or timer's id
};

// A JSON object whose "module" and "name_action" are texts when present (keys matched exactly,
// else without regard to case); anything else gives empty fields.
callbackJson decodeCallback(std::string_view body);

// Page-facing operations act only for a logged-in user, VMS-facing ones only for a loopback
// peer; the response is the same either way, except as noted in the implementation.
void handleAPIV1Get(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                    const db::systemStatus& status);
void handleAPIV1Post(platform::HttpResponse& response, const platform::HttpRequest& request,
                     const db::systemStatus& status);

}  // namespace vyrn::handlers
