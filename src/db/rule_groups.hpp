// Rule groups: named sets of the rule table's rules, each member with the state applying the group
// gives it (tables profile and profileState), and the references timers and schedules keep to
// them. Only the database is touched here; the rule-group workflows (automation/) pair these
// writes with the VMS. Failures end the process unless noted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "records/rule_records.hpp"

namespace vyrn::db {

using records::EventRulesJson;

// A rule group. Its name is its identity everywhere.
struct Profile {
    std::string ProfileId;              // the group's name
    std::string ProfileName;            // the pages give it the name; not stored, reads back empty
    std::int64_t Enable = 0;            // stored in profileState.enabled, not read back (reads give 0)
    std::vector<EventRulesJson> Rules;  // members (VyrnActivated/VyrnEnabled), or all rules for a new group
};

// One membership row as read back.
struct RuleSet {
    std::string Name;    // profile.profileID
    std::string RuleID;  // canonical
    std::int64_t Enable = 0;
    std::int64_t Activate = 0;
};

// The group's members present in the rule table: VyrnEnabled/VyrnActivated from the group, sorted
// by comment.
std::vector<EventRulesJson> getProfileRules(Database& db, std::string_view profileName);

// Every stored link of the group, whether or not the rule table has its rule; by rule ID.
std::vector<RuleSet> getProfileLinks(Database& db, std::string_view profileName);

// Every group's stored links, by group and rule ID.
std::vector<RuleSet> getAllProfileLinks(Database& db);

// Whether a group of that name is stored.
bool hasProfile(Database& db, std::string_view profileName);

// Replaces the group in one transaction; only rules with VyrnActivated are stored.
void createProfile(Database& db, const Profile& p);

// Point the schedules' and timers' references from the old name to the new; a failure is logged
// and the rename goes on.
void updateProfileScheduleTargets(Database& db, std::string_view oldProfileId, std::string_view newProfileId);
void updateProfileTimerRuleGroups(Database& db, std::string_view oldProfileId, std::string_view newProfileId);

// Removes the group's rows and the schedules' and timers' references to it. Its soft triggers in
// the VMS are the workflow's to remove.
void deleteProfile(Database& db, std::string_view id);

// Every group by name (case ignored), with its members.
std::vector<Profile> getProfiles(Database& db);
Profile getProfile(Database& db, std::string_view id);

// Ascending by lower-cased name (the exchange sort the pages show).
void sortProfilesById(std::vector<Profile>& profiles);

}  // namespace vyrn::db
