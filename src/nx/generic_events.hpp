// Notification rules in the VMS for timers and schedules, and the generic events that set them
// off: a rule per timer or schedule waits for an event carrying its marker and shows the VMS's
// users a notification.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::nx {

// Marker of a timer's or schedule's notification rule: its comment and the event's source.
inline constexpr std::string_view kGenericEventPrefix = "_vyrn_generic_event_";

// A generic event as sent to the VMS.
struct nxGenericEventMetadata {
    std::string Caption;
    std::string Description;
    std::string Source;

    static constexpr std::string_view kJsonName = "nxGenericEventMetadata";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("caption", r.Caption, Omit::WhenEmpty);
        v.field("description", r.Description, Omit::WhenEmpty);
        v.field("source", r.Source, Omit::WhenEmpty);
    }

    bool operator==(const nxGenericEventMetadata&) const = default;
};

// Makes sure the notification rule of (eventType, eventId) exists; oldEventId holds the previous
// ID when a timer or schedule was saved under a new one (its rule is then carried over).
void createNxGenericEventHandler(VmsClient& vms, std::string_view eventType, std::string_view eventId,
                                 const std::vector<std::string>& oldEventId);

// Sends the generic event {eventType, action, marker of eventId} to the VMS.
void sendNxGenericEventNotification(VmsClient& vms, std::string_view eventType, std::string_view eventId,
                                    std::string_view action);

// Deletes the notification rules of (eventType, eventId).
void deleteNxGenericEventRules(VmsClient& vms, std::string_view eventType, std::string_view eventId);

}  // namespace vyrn::nx
