// Synchronising the rule table with the VMS's rules, and keeping the program's callback rule alive
// while doing so.
#pragma once

#include <optional>
#include <vector>

#include "automation/callback_rule_creations.hpp"
#include "nx/vms_client.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "records/rule_records.hpp"

namespace vyrn::automation {

class Automation;

using records::EventRulesJson;
using records::UnifiedEventRule;

// Reads the VMS's rules and refills the automation's rule table from them
// (createDbRulesFromUnified), recording the time of the list by the automation's clock. When the
// list cannot be read the table stays as it was, nothing is created in the VMS, the failure's
// time is recorded and the error is returned.
platform::Status refreshRules(nx::VmsClient& vms, Automation& automation);

// Refills the rule table with the rules that have a comment, leaving out the callback rule
// (comment "_vyrn_event_trigger_" + HardwareID), as listed at `listedAt`; then, in the VMS,
// switches the callback rule back on when it is off, or creates it when it is missing and no
// other synchronisation is creating it or has since the list was read (`ticket` of the
// automation's callback rule creations, taken before the read; none: now). No lock is held across
// the VMS requests: the table is written first, in one transaction.
void createDbRulesFromUnified(nx::VmsClient& vms, Automation& automation, const std::vector<UnifiedEventRule>& r,
                              platform::Clock::WallTime listedAt,
                              std::optional<CallbackRuleCreations::Ticket> ticket = std::nullopt);

// The rules the rule-group forms offer: the table under the rule filter (db::getRules), read after
// a synchronisation; `fresh` is false when that failed and the rules are as last read.
struct RuleListing {
    std::vector<EventRulesJson> rules;
    bool fresh = false;
};
RuleListing synchronisedRules(nx::VmsClient& vms, Automation& automation);

}  // namespace vyrn::automation
