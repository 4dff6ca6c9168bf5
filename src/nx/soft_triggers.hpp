// Soft triggers: a VMS button per rule group or timer, and the one callback rule that posts
// every press back to the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrn::nx {

// Comment prefix of soft-trigger rules and of the callback rule; also the source of the events
// they raise.
inline constexpr std::string_view kSoftTriggerPrefix = "_vyrn_event_trigger_";
// The module names a soft trigger's event carries as its caption.
inline constexpr std::string_view kModuleEventRules = "eventRules";
inline constexpr std::string_view kModuleTimers = "timers";

// Creates the callback rule (comment prefix + hardwareid) in the form the VMS version takes.
void createVyrnSoftTriggerHandler(std::string_view prefix, std::string_view hardwareid);

// Creates the soft-trigger rule of a rule group or timer; the VMS's answer body, or none.
// cameras: camera IDs the button shows on (empty = all); eventType: a module name above.
std::optional<std::string> createVyrnSoftTrigger(std::string_view vyrnid, const std::vector<std::string>& cameras,
                                                 std::string_view eventType);

// Moves the soft-trigger rules of oldId to newId.
void updateSoftTriggerRules(std::string_view oldId, std::string_view newId, std::string_view eventType);

// Deletes the soft-trigger rules of a rule group or timer.
void deleteSoftTriggerRules(std::string_view profileId);

}  // namespace vyrn::nx
