// Reading, creating, deleting and switching the VMS's event rules, in the form its version takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/rule_formats.hpp"
#include "nx/vms_client.hpp"
#include "platform/error.hpp"

namespace vyrn::nx {

// The VMS's rule list; an error when it could not be read (no answer, a status other than 200, a
// body that does not decode), so a failure is never taken for a VMS without rules.
platform::Result<std::vector<EventRulesJson>> getEventRulesLegacy(VmsClient& vms);
platform::Result<std::vector<ModernEventRule>> getEventRulesModern(VmsClient& vms);
// Every rule in the VMS's order, converted from the form the version gate chooses.
platform::Result<std::vector<UnifiedEventRule>> getEventRulesUnified(VmsClient& vms);

// POST of a whole rule; the answer's body, or none.
std::optional<std::string> createEventRuleLegacy(VmsClient& vms, const EventRulesJson& event);
std::optional<std::string> createEventRuleModern(VmsClient& vms, const ModernEventRule& event);
NxReply createEventRuleCommon(VmsClient& vms, std::string_view payload, std::string_view endpoint);
NxReply setEventRuleCommon(VmsClient& vms, std::string_view payload, std::string_view endpoint,
                           std::string_view method);

platform::Status deleteNxRule(VmsClient& vms, std::string_view ruleID);

// Switches one rule on or off through the proxy path of the local server, in the legacy or the
// modern form.
void setRuleEnabledInNx(VmsClient& vms, std::string_view ruleID, bool enabled, bool isLegacy);

}  // namespace vyrn::nx
