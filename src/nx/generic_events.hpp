// Notification rules in the VMS for timers and schedules, and the generic events that set them
// off: a rule per timer or schedule waits for an event carrying its marker and shows the VMS's
// users a notification.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::nx {

// Marker of a timer's or schedule's notification rule: its comment and the event's source.
inline constexpr std::string_view kGenericEventPrefix = "_vyrn_generic_event_";
// The user the notification rules name (the legacy form writes it in braces).
inline constexpr std::string_view kNotifiedUserId = "00000000-0000-0000-0000-100000000000";

// A generic event as sent to the VMS; each field omitted from the JSON when empty.
struct nxGenericEventMetadata {
    std::string Caption;      // "caption"
    std::string Description;  // "description"
    std::string Source;       // "source"

    bool operator==(const nxGenericEventMetadata&) const = default;
};

// Compact JSON, keys in the order caption, description, source; Go's escaping.
std::string encodeJson(const nxGenericEventMetadata& event);
// Decoding as Go's json.Unmarshal would; a wrong type or bad JSON is an error.
platform::Result<nxGenericEventMetadata> decodeGenericEventMetadata(std::string_view text);

// Makes sure the notification rule of (eventType, eventId) exists; oldEventId holds the previous
// ID when a timer or schedule was saved under a new one (its rule is then carried over).
void createNxGenericEventHandler(std::string_view eventType, std::string_view eventId,
                                 const std::vector<std::string>& oldEventId);

// Sends the generic event {eventType, action, marker of eventId} to the VMS.
void sendNxGenericEventNotification(std::string_view eventType, std::string_view eventId, std::string_view action);

// Deletes the notification rules of (eventType, eventId).
void deleteNxGenericEventRules(std::string_view eventType, std::string_view eventId);

}  // namespace vyrn::nx
