// The local copy of the VMS's rules (table rule) and the rule groups built from them (tables
// profile and profileState), plus the named lists. Rule IDs are compared in canonical form.
// Store failures end the process, as everywhere in the stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nx/rule_records.hpp"

namespace vyrn::db {
class Transaction;
}

namespace vyrn::nx {

// A rule group. Its name is its identity everywhere.
struct Profile {
    std::string ProfileId;    // the group's name
    std::string ProfileName;  // the pages give it the name; not stored, reads back empty
    std::int64_t Enable = 0;  // stored in profileState.enabled, not read back (reads give 0)
    std::vector<EventRulesJson> Rules;  // members (VyrnActivated/VyrnEnabled), or all rules for a new group
};

// One membership row as read back.
struct RuleSet {
    std::string Name;    // profile.profileID
    std::string RuleID;  // canonical
    std::int64_t Enable = 0;
    std::int64_t Activate = 0;
};

// One entry of a named list.
struct ListItem {
    std::string List;
    std::string Value;
};

// Replaces the row with the rule's canonical ID; nothing for an empty ID. With a transaction
// the statements run inside it.
void createDbRuleFromUnified(const UnifiedEventRule& rule, db::Transaction* tx = nullptr);

// The stored rule; every field empty when absent.
EventRulesJson getRule(std::string_view id);
// Synchronises with the VMS first, then the rules whose comment contains "rulePrefix"
// (ASCII case ignored), VyrnEnabled = current state, sorted by comment without regard to case.
std::vector<EventRulesJson> getRules();
// The group's members present in the rule table: VyrnEnabled/VyrnActivated from the group.
std::vector<EventRulesJson> getProfileRules(std::string_view profileName);

// Replaces the group; only rules with VyrnActivated are stored.
void createProfile(const Profile& p);
void updateProfileScheduleTargets(std::string_view oldProfileId, std::string_view newProfileId);
void updateProfileTimerRuleGroups(std::string_view oldProfileId, std::string_view newProfileId);
// Removes the group's soft triggers in the VMS, its schedule targets, timer references and rows.
void deleteProfile(std::string_view id);
// Every group by name (case ignored), with its members.
std::vector<Profile> getProfiles();
Profile getProfile(std::string_view id);

// (true, index) of the first rule whose canonical ID matches, else (false, -1).
std::pair<bool, int> ContainsRuleset(const std::vector<EventRulesJson>& r, std::string_view ruleID);

std::vector<ListItem> getAllListItems();

// The exchange sorts: ascending by lower-cased key, byte-wise.
void sortRulesByComment(std::vector<EventRulesJson>& rules);
void sortProfilesById(std::vector<Profile>& profiles);

}  // namespace vyrn::nx
