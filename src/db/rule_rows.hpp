// Reading rule rows, shared by the rule table and the rule groups (which join it).
#pragma once

#include <string_view>

#include "db/database.hpp"
#include "db/rule_ids.hpp"
#include "records/rule_records.hpp"

namespace vyrn::db {

inline constexpr std::string_view kRuleColumns = "ID, comment, eventType, actionType, disabled";

// Columns ID, comment, eventType, actionType, disabled from `first` on; the ID canonical.
inline records::EventRulesJson ruleFromRow(const Statement& row, int first = 0) {
    records::EventRulesJson rule;
    rule.ID = records::normalizeRuleID(row.text(first));
    rule.Comment = row.text(first + 1);
    rule.EventType = row.text(first + 2);
    rule.ActionType = row.text(first + 3);
    rule.Disabled = row.integer(first + 4) != 0;
    return rule;
}

}  // namespace vyrn::db
