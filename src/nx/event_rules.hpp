// Reading, creating, deleting and switching the VMS's event rules, in the form its version takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nx/nx_request.hpp"
#include "nx/rule_records.hpp"
#include "platform/error.hpp"

namespace vyrn::nx {

std::vector<EventRulesJson> getEventRulesLegacy();
std::vector<ModernEventRule> getEventRulesModern();
// Every rule in the VMS's order, converted from the form the version gate chooses.
std::vector<UnifiedEventRule> getEventRulesUnified();

// POST of a whole rule; the answer's body, or none.
std::optional<std::string> createEventRuleLegacy(const EventRulesJson& event);
std::optional<std::string> createEventRuleModern(const ModernEventRule& event);
NxReply createEventRuleCommon(std::string_view payload, std::string_view endpoint);
NxReply setEventRuleCommon(std::string_view payload, std::string_view endpoint, std::string_view method);

platform::Status deleteNxRule(std::string_view ruleID);

// Switches one rule on or off through the proxy path of the local server.
void setRuleEnabledInNx(std::string_view serverID, std::string_view ruleID, bool enabled, bool isLegacy);

}  // namespace vyrn::nx
