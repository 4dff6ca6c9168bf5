// The soft-trigger rule of a rule group or timer and the callback rule, as plain records and
// texts: built here without a network, sent by soft_triggers.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nx/generic_events.hpp"
#include "nx/json_codec.hpp"
#include "nx/rule_edits.hpp"
#include "nx/rule_formats.hpp"
#include "nx/vms_groups.hpp"

namespace vyrn::nx {

// The legacy action parameters every rule the program makes shares.
ActionParamsJson commonActionParams();

// The body the callback rule posts; the VMS fills in the event's caption and description.
inline constexpr std::string_view kCallbackBodyTemplate =
    "{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}";
// The users who may press a soft trigger.
inline constexpr std::string_view kSoftTriggerUserIds[] = {kAdministratorsGroupId, kPowerUsersGroupId};
inline constexpr std::string_view kSoftTriggerIcon = "_bell_on";
// What log lines show instead of a password found in a URL.
inline constexpr std::string_view kPasswordMask = "xxxxx";

// The URL at which a legacy soft trigger makes the VMS post its generic event to itself:
// baseUrl + "proxy/https-insecure/{hardwareId}/api/createEvent", with the query-escaped user
// and password in front of the host when both are set (the VMS calls its own API with them).
std::string legacyEventUrl(std::string_view baseUrl, std::string_view hardwareId, std::string_view user,
                           std::string_view password);

// The text with the password of every "scheme://user:password@" it holds replaced by
// kPasswordMask, for log lines about rules and answers that carry such URLs.
std::string maskUrlPasswords(std::string_view text);

// The event a soft trigger raises: caption eventType, description id, source prefix + id.
nxGenericEventMetadata softTriggerEventTexts(std::string_view eventType, std::string_view id);

// What moving a soft trigger to newId changes in its rule: the comment, the button's name and the
// event its action sends.
RuleEdit softTriggerMove(std::string_view newId, std::string_view eventType);

// The event as the legacy rule's "text": keys caption, description, source (each left out when
// empty), one per line, no indentation, one space after each colon.
std::string legacySoftTriggerText(const nxGenericEventMetadata& event);

// The event as the modern rule's "content": all three keys, indented by two spaces; the values
// are escaped as JSON string content, so none can add members.
std::string modernSoftTriggerContent(const nxGenericEventMetadata& event);

// The module a soft-trigger rule serves (kModuleTimers or kModuleEventRules): the caption of the
// event its action sends, read from a legacy rule's action text or a modern rule's action content.
// Earlier releases put the name into the modern content unescaped, so a name with a quote or a
// backslash left text that is not JSON; the caption, which every form writes first, is then read
// from the start of the text. Empty when the text names no caption.
std::string softTriggerModule(std::string_view actionText);

// The callback rule; comment prefix + hardwareId, matching every event whose source holds prefix,
// posting to 127.0.0.1:port.
EventRulesJson legacyCallbackRule(std::string_view prefix, std::string_view hardwareId, std::string_view port,
                                  std::string_view ruleId);
ModernEventRule modernCallbackRule(std::string_view prefix, std::string_view hardwareId, std::string_view port,
                                   std::string_view ruleId);

// The two new IDs a soft-trigger rule takes: the rule's and the button's.
struct SoftTriggerIds {
    std::string rule;
    std::string trigger;
};

// The soft-trigger rule of the rule group or timer `id`; eventUrl from legacyEventUrl.
EventRulesJson legacySoftTriggerRule(std::string_view id, std::string_view eventType, std::string_view eventUrl,
                                     const SoftTriggerIds& ids);

// The modern form; genericEndpoint chooses "rest/v4/events/generic" over "api/createEvent" as the
// path its action posts to. No cameras: the button shows on every device.
ModernEventRule modernSoftTriggerRule(std::string_view id, std::string_view eventType, std::string_view hardwareId,
                                      const std::vector<std::string>& cameras, bool genericEndpoint,
                                      const SoftTriggerIds& ids);

}  // namespace vyrn::nx
