// The rule-group workflows the pages, the automation API and the engines share: applying a group
// to the VMS, saving, renaming and deleting groups, and a group's soft trigger.
//
// Each pairs store writes with VMS requests. The store writes of all of them are serialised by
// the automation's write lock (Automation::lockWrites), held only around the writes and never
// across a VMS request (which may take seconds); two workflows may therefore interleave their VMS
// requests, never their statements.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "automation/rule_group_state.hpp"
#include "db/rule_groups.hpp"
#include "nx/vms_client.hpp"
#include "platform/error.hpp"

namespace vyrn::automation {

class Automation;

// Sets every member rule of the group stored in `database` to its state in the group: one request
// per rule, in comment order, whatever the answers.
void enableProfile(nx::VmsClient& vms, db::Database& database, std::string_view profileName);

// What applying the group would change: its members stored in `database` against the VMS's rules
// read afresh. Nothing is written to the VMS or the store (the rule table is not refilled); an
// error when the VMS's list cannot be read.
platform::Result<GroupComparison> previewRuleGroup(nx::VmsClient& vms, db::Database& database,
                                                   std::string_view profileName);

// Stores the group. When `oldName` is set and differs, the group is renamed: the schedules' and
// timers' references and the group's soft triggers move to the new name, the old name's rows and
// leftover soft triggers go, and the rule table is synchronised.
void saveRuleGroup(nx::VmsClient& vms, Automation& automation, const db::Profile& group, std::string_view oldName = {});

// Deletes the group's soft triggers in the VMS, then its rows and the references to it.
void deleteRuleGroup(nx::VmsClient& vms, Automation& automation, std::string_view name);

// Creates the group's soft-trigger button in the VMS; the VMS's answer, or none.
std::optional<std::string> createRuleGroupSoftTrigger(nx::VmsClient& vms, std::string_view name);

}  // namespace vyrn::automation
