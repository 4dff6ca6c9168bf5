// Synchronising the rule table with the VMS, and applying a rule group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nx/rule_records.hpp"

namespace vyrn::nx {

// The table refilled from the VMS's rules (one transaction), the callback rule ensured.
void refreshRules();
void createDbRulesFromUnified(const std::vector<UnifiedEventRule>& r);

// Sets every member rule of the group to its state in the group: one request per rule, in
// order, whatever the answers.
void enableProfile(std::string_view profileName);

}  // namespace vyrn::nx
