// The VMS's rule records (records/rule_records.hpp) under the names the client code uses.
#pragma once

#include "records/rule_records.hpp"

namespace vyrn::nx {

using records::ActionParamsJson;
using records::EventConditionJson;
using records::EventConditionMetadata;
using records::EventRulesJson;
using records::EventRulesSimpleJson;
using records::ModernActionData;
using records::ModernAuth;
using records::ModernDevices;
using records::ModernEventData;
using records::ModernEventRule;
using records::ModernEventRuleSimpleJson;
using records::ModernTextCheck;
using records::ModernUsers;
using records::UnifiedEventRule;

}  // namespace vyrn::nx
