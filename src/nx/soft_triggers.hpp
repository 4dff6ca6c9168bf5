// Soft triggers: a VMS button per rule group or timer, and the one callback rule that posts
// every press back to the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nx/callback_body.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::nx {

// Comment prefix of soft-trigger rules and of the callback rule; also the source of the events
// they raise.
inline constexpr std::string_view kSoftTriggerPrefix = "_vyrn_event_trigger_";

// Creates the callback rule (comment prefix + hardwareid) in the form the VMS version takes,
// calling back to the program's port.
void createVyrnSoftTriggerHandler(VmsClient& vms, std::string_view prefix, std::string_view hardwareid);

// Creates the soft-trigger rule of a rule group or timer; the VMS's answer body, or none.
// cameras: camera IDs the button shows on (empty = all); eventType: a module name above.
std::optional<std::string> createVyrnSoftTrigger(VmsClient& vms, std::string_view vyrnid,
                                                 const std::vector<std::string>& cameras, std::string_view eventType);

// A timer and a rule group may share a name, and so the comment of their soft-trigger rules; the
// functions below therefore touch only the rules whose action names the module eventType too.

// Moves the soft-trigger rules of (eventType, oldId) to newId.
void updateSoftTriggerRules(VmsClient& vms, std::string_view oldId, std::string_view newId, std::string_view eventType);

// Deletes the soft-trigger rules of the rule group or timer (eventType, profileId).
void deleteSoftTriggerRules(VmsClient& vms, std::string_view profileId, std::string_view eventType);

}  // namespace vyrn::nx
