/*
 * Compares a rule group's members with a rule list and turns the result into the state shown for
 * the group. Either kind of list is first reduced to a map keyed by canonical rule ID. Both
 * comparisons then walk the links through one shared visitor, so they cover the same members. The
 * counts and the synchronisation record together decide the group's state.
 */
#include "automation/rule_group_state.hpp"

#include <algorithm>
#include <unordered_set>

#include "db/exchange_sort.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::automation {

RulesNow rulesNowOf(const std::vector<records::EventRulesJson>& stored) {
    RulesNow rules;
    rules.reserve(stored.size());
    // When two IDs normalise to the same text, try_emplace keeps the first rule and ignores the
    // later one.
    for (const auto& rule : stored)
        rules.try_emplace(records::normalizeRuleID(rule.ID), RuleNow{rule.Comment, !rule.Disabled});
    return rules;
}

RulesNow rulesNowOf(const std::vector<nx::ListedRule>& listed) {
    RulesNow rules;
    rules.reserve(listed.size());
    for (const auto& entry : listed) {
        rules.try_emplace(records::normalizeRuleID(entry.rule.ID), RuleNow{entry.rule.Comment, entry.rule.Enabled});
    }
    return rules;
}

namespace {

// Calls visit(canonical ID, the rule as the list holds it or null, the member's state in the
// group) for each member once, in the links' order.
template <class Visit>
void forEachMember(const std::vector<db::RuleSet>& links, const RulesNow& rules, Visit visit) {
    std::unordered_set<std::string> seen;
    seen.reserve(links.size());
    for (const auto& link : links) {
        std::string id = records::normalizeRuleID(link.RuleID);
        // Of two links to the same rule, the first one's Enable decides; an ID that normalises to
        // nothing is no member.
        if (id.empty() || seen.contains(id)) continue;
        auto found = rules.find(id);
        seen.insert(id);
        // The set has its own copy of the ID, so this one can be moved. Only an Enable of exactly
        // 1 means on.
        visit(std::move(id), found == rules.end() ? nullptr : &found->second, link.Enable == 1);
    }
}

}  // namespace

GroupCounts countGroup(const std::vector<db::RuleSet>& links, const RulesNow& rules) {
    GroupCounts counts;
    forEachMember(links, rules, [&](std::string, const RuleNow* now, bool target) {
        if (!now) {
            ++counts.missing;
        } else if (now->enabled == target) {
            ++counts.unchanged;
        } else {
            ++counts.differing;
        }
    });
    return counts;
}

GroupComparison compareGroup(const std::vector<db::RuleSet>& links, const RulesNow& rules) {
    GroupComparison comparison;
    forEachMember(links, rules, [&](std::string id, const RuleNow* now, bool target) {
        if (!now) {
            comparison.missing.push_back(std::move(id));
        } else if (now->enabled == target) {
            ++comparison.unchanged;
        } else {
            comparison.changes.push_back({std::move(id), now->comment, now->enabled, target});
        }
    });
    db::exchangeSort(comparison.changes, [](const RuleChange& c) -> const std::string& { return c.comment; });
    // Missing members have no comment to sort by, hence the order by ID.
    std::sort(comparison.missing.begin(), comparison.missing.end());
    return comparison;
}

GroupState groupState(const GroupCounts& counts, const db::RuleTableSync& sync) {
    GroupState state;
    state.members = counts.members();
    // Checked before the counts: here only the member total is filled in, and differing and
    // missing stay 0.
    if (sync.failedAt || !sync.syncedAt) {
        state.kind = GroupStateKind::Unknown;
        state.asOf = sync.failedAt;
        return state;
    }
    state.asOf = sync.syncedAt;
    state.differing = counts.differing;
    state.missing = counts.missing;
    // With 1 missing and 2 differing the kind is RulesMissing, and differing still reads 2. A
    // group without members ends as InEffect.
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
