// The rule table: the local copy of the VMS's rules that have a comment, keyed by canonical rule
// ID. Filled only from what the VMS listed (the rule-group workflows synchronise it); read by the
// rule-group pages and when a group is applied. Failures end the process.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "db/database.hpp"
#include "records/rule_records.hpp"

namespace vyrn::db {

using records::EventRulesJson;
using records::UnifiedEventRule;

class Transaction;

// Replaces the row with the rule's canonical ID; nothing for an empty ID. With a transaction
// the statements run inside it.
void createDbRuleFromUnified(Database& db, const UnifiedEventRule& rule, Transaction* tx = nullptr);

// Empties the table and stores these rules, in one transaction: readers see the old or the new
// contents, never a table half refilled.
void replaceRuleTable(Database& db, const std::vector<UnifiedEventRule>& rules);

// The stored rule; every field empty when absent.
EventRulesJson getRule(Database& db, std::string_view id);

// The rules whose comment contains the setting "rulePrefix" (ASCII case ignored),
// VyrnEnabled = the rule's current state, sorted by comment without regard to case.
std::vector<EventRulesJson> getRules(Database& db);

// (true, index) of the first rule whose canonical ID matches, else (false, -1).
std::pair<bool, int> ContainsRuleset(const std::vector<EventRulesJson>& r, std::string_view ruleID);

// Ascending by lower-cased comment (the exchange sort the pages show).
void sortRulesByComment(std::vector<EventRulesJson>& rules);

}  // namespace vyrn::db
