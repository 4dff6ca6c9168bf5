// The notification rule of a timer or schedule and the generic event that sets it off, as plain
// records: built here without a network, sent by generic_events.cpp.
#pragma once

#include <string>
#include <string_view>

#include "nx/generic_events.hpp"
#include "nx/json_codec.hpp"
#include "nx/rule_edits.hpp"
#include "nx/rule_formats.hpp"

namespace vyrn::nx {

// "_vyrn_generic_event_" + eventId: the rule's comment and the event's source.
std::string genericEventMarker(std::string_view eventId);

// The rule in the legacy form: a generic event with caption eventType and source the marker
// shows a pop-up to the notified user. ruleId is the rule's new ID (36-character UUID).
EventRulesJson legacyNotificationRule(std::string_view eventType, std::string_view eventId, std::string_view ruleId);

// The same rule in the modern form (desktop notification).
ModernEventRule modernNotificationRule(std::string_view eventType, std::string_view eventId, std::string_view ruleId);

// What carrying a notification rule over to eventId changes in it: the comment, and the caption
// and source its event filters on.
RuleEdit notificationCarry(std::string_view eventType, std::string_view eventId);

// The event announcing that `action` happened to the timer or schedule eventId.
nxGenericEventMetadata genericEventNotification(std::string_view eventType, std::string_view eventId,
                                                std::string_view action);

}  // namespace vyrn::nx
