// The rule table: the local copy of the VMS's rules that have a comment, keyed by canonical rule
// ID, and the record of when it was last synchronised. Filled only from what the VMS listed (the
// rule-group workflows synchronise it); read by the rule-group pages and when a group is applied.
// Failures end the process.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.hpp"
#include "platform/clock.hpp"
#include "records/rule_records.hpp"

namespace vyrn::db {

using records::EventRulesJson;
using records::UnifiedEventRule;

class Transaction;

// Replaces the row with the rule's canonical ID; nothing for an empty ID. With a transaction
// the statements run inside it.
void createDbRuleFromUnified(Database& db, const UnifiedEventRule& rule, Transaction* tx = nullptr);

// Empties the table and stores these rules, as the VMS listed them at `listedAt`, in one
// transaction with the synchronisation record (synchronised then, no failure since): readers see
// the old or the new contents, never a table half refilled or a time of other contents.
void replaceRuleTable(Database& db, const std::vector<UnifiedEventRule>& rules, platform::Clock::WallTime listedAt);

// When the table was last refilled, and whether a synchronisation has failed since.
struct RuleTableSync {
    std::optional<platform::Clock::WallTime> syncedAt;  // none: never since the record was kept
    std::optional<platform::Clock::WallTime> failedAt;  // the latest failure since syncedAt
};
RuleTableSync getRuleTableSync(Database& db);

// A synchronisation that could not read the VMS's list at `failedAt`: the table stays as it was.
void recordRuleSyncFailure(Database& db, platform::Clock::WallTime failedAt);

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
