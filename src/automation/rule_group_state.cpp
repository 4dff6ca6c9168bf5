#include "automation/rule_group_state.hpp"

#include <algorithm>
#include <set>

#include "db/exchange_sort.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::automation {

RulesNow rulesNowOf(const std::vector<records::EventRulesJson>& stored) {
    RulesNow rules;
    rules.reserve(stored.size());
    for (const auto& rule : stored) rules.try_emplace(records::normalizeRuleID(rule.ID), rule.Comment, !rule.Disabled);
    return rules;
}

RulesNow rulesNowOf(const std::vector<nx::ListedRule>& listed) {
    RulesNow rules;
    rules.reserve(listed.size());
    for (const auto& entry : listed) {
        rules.try_emplace(records::normalizeRuleID(entry.rule.ID), entry.rule.Comment, entry.rule.Enabled);
    }
    return rules;
}

GroupComparison compareGroup(const std::vector<db::RuleSet>& links, const RulesNow& rules) {
    GroupComparison comparison;
    std::set<std::string> seen;
    for (const auto& link : links) {
        std::string id = records::normalizeRuleID(link.RuleID);
        if (id.empty() || !seen.insert(id).second) continue;
        const bool target = link.Enable == 1;
        auto found = rules.find(id);
        if (found == rules.end()) {
            comparison.missing.push_back(std::move(id));
        } else if (found->second.enabled == target) {
            ++comparison.unchanged;
        } else {
            comparison.changes.push_back({std::move(id), found->second.comment, found->second.enabled, target});
        }
    }
    db::exchangeSort(comparison.changes, [](const RuleChange& c) -> const std::string& { return c.comment; });
    std::sort(comparison.missing.begin(), comparison.missing.end());
    return comparison;
}

GroupState groupState(const GroupComparison& comparison, const db::RuleTableSync& sync) {
    GroupState state;
    state.members = comparison.members();
    if (sync.failedAt || !sync.syncedAt) {
        state.kind = GroupStateKind::Unknown;
        state.asOf = sync.failedAt;
        return state;
    }
    state.asOf = sync.syncedAt;
    state.differing = comparison.changes.size();
    state.missing = comparison.missing.size();
    if (state.missing > 0) {
        state.kind = GroupStateKind::RulesMissing;
    } else if (state.differing > 0) {
        state.kind = GroupStateKind::Differs;
    } else {
        state.kind = GroupStateKind::InEffect;
    }
    return state;
}

}  // namespace vyrn::automation
