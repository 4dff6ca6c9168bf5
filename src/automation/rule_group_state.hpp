// Whether the VMS's rules are in a rule group's states: each member's state in a rule list (the
// stored rule table, or the VMS's list read afresh) against its state in the group, the changes
// applying the group would make, and the state the pages show. Pure: no store, no VMS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "nx/rule_api.hpp"
#include "platform/clock.hpp"

namespace vyrn::automation {

// A rule as a rule list holds it.
struct RuleNow {
    std::string comment;
    bool enabled = false;
};
// By canonical rule ID.
using RulesNow = std::unordered_map<std::string, RuleNow>;

// The stored rule table's rules (Disabled is their state), or the rules as the VMS listed them.
RulesNow rulesNowOf(const std::vector<records::EventRulesJson>& stored);
RulesNow rulesNowOf(const std::vector<nx::ListedRule>& listed);

// A member whose state applying the group changes.
struct RuleChange {
    std::string id;  // canonical
    std::string comment;
    bool from = false;  // enabled now
    bool to = false;    // enabled once the group is applied
};

// How many of a group's members are in the other state, already in theirs, or not in the list;
// each member counted once, by canonical ID.
struct GroupCounts {
    std::size_t differing = 0;
    std::size_t unchanged = 0;
    std::size_t missing = 0;
    std::size_t members() const { return differing + unchanged + missing; }
};
GroupCounts countGroup(const std::vector<db::RuleSet>& links, const RulesNow& rules);

// The same members listed: what the preview shows.
struct GroupComparison {
    std::vector<RuleChange> changes;   // by comment, as the pages sort rules
    std::size_t unchanged = 0;         // members already in their state
    std::vector<std::string> missing;  // canonical IDs of members the list does not hold, by ID
    GroupCounts counts() const { return {changes.size(), unchanged, missing.size()}; }
};
GroupComparison compareGroup(const std::vector<db::RuleSet>& links, const RulesNow& rules);

// What the pages show of a group: "In effect", "Differs", "Rules missing" or "Unknown".
enum class GroupStateKind { InEffect, Differs, RulesMissing, Unknown };

struct GroupState {
    GroupStateKind kind = GroupStateKind::Unknown;
    std::size_t differing = 0;  // members in the other state
    std::size_t missing = 0;    // members the list no longer holds
    std::size_t members = 0;
    // The time of the list the state was computed from; for Unknown the failed synchronisation's,
    // none when the table has never been synchronised.
    std::optional<platform::Clock::WallTime> asOf;
};

// A group compared with the stored rule table, whose synchronisation record is `sync`: Unknown
// while the last synchronisation failed or there has been none, Rules missing when a member is
// gone (whatever the others' states), Differs when a member is in the other state, else In effect.
GroupState groupState(const GroupCounts& counts, const db::RuleTableSync& sync);

}  // namespace vyrn::automation
