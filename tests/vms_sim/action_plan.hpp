// What a fired rule's action is to do, worked out from the rule while the state is locked, so
// it can run later without it: the request to send with its body filled in, or a notification.
#pragma once

#include <string>
#include <string_view>

#include "vms_sim/rule_matching.hpp"
#include "vms_sim/rule_store.hpp"

namespace vyrn::vms_sim {

enum class ActionKind {
    Http,          // legacy execHttpRequestAction, modern http: a request to a URL
    SiteHttp,      // modern siteHttp: a request to the server's own API, no credentials needed
    Notification,  // legacy showPopupAction, modern desktopNotification
    Unsupported,   // anything else: recorded, not performed
};

struct PlannedAction {
    std::string ruleId;  // canonical
    std::string actionType;
    ActionKind kind = ActionKind::Unsupported;
    std::string method;       // upper case; POST when the rule names none
    std::string target;       // the URL (Http) or the endpoint (SiteHttp)
    std::string body;         // placeholders replaced
    std::string contentType;  // application/json when the rule names none
    std::string authLogin;    // modern http "auth" credentials, used when the URL carries none
    std::string authPassword;
    EventTexts event;
    int depth = 0;  // how many rule actions calling the server itself led here
};

// {event.caption}, {event.description} and {event.source} replaced by the event's texts.
std::string substituteEventTexts(std::string_view text, const EventTexts& event);

// The action of the rule, read in the rule's own shape.
PlannedAction planAction(const StoredRule& rule, const EventTexts& event, int depth);

}  // namespace vyrn::vms_sim
