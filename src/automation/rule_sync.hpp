// Synchronising the rule table with the VMS's rules, and keeping the program's callback rule alive
// while doing so.
#pragma once

#include <vector>

#include "nx/vms_client.hpp"
#include "records/rule_records.hpp"

namespace vyrn::automation {

using records::EventRulesJson;
using records::UnifiedEventRule;

// Reads the VMS's rules and refills the rule table from them (createDbRulesFromUnified).
void refreshRules(nx::VmsClient& vms);

// Refills the rule table with the rules that have a comment, leaving out the callback rule
// (comment "_vyrn_event_trigger_" + HardwareID); then, in the VMS, switches the callback rule
// back on when it is off, or creates it when it is missing. No lock is held across the VMS
// requests: the table is written first, in one transaction.
void createDbRulesFromUnified(nx::VmsClient& vms, const std::vector<UnifiedEventRule>& r);

// The rule list the rule-group forms offer: synchronised first, then read from the table under the
// rule filter (db::getRules).
std::vector<EventRulesJson> synchronisedRules(nx::VmsClient& vms);

}  // namespace vyrn::automation
