#include "automation/rule_groups.hpp"

#include "automation/automation.hpp"
#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "nx/callback_body.hpp"
#include "nx/rule_api.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

using platform::logDebug;

void enableProfile(nx::VmsClient& vms, db::Database& database, std::string_view profileName) {
    std::vector<EventRulesJson> rules = db::getProfileRules(database, profileName);
    if (rules.empty()) {
        logDebug("No rules found for profile", {{"profileName", profileName}});
        return;
    }
    logDebug("Enabling/Disabling Ruleset", {{"profileName", profileName}, {"ruleCount", rules.size()}});
    const nx::VmsRules vmsRules = vms.rules();
    for (const auto& rule : rules) vmsRules.setEnabled(rule.ID, rule.VyrnEnabled);
}

platform::Result<GroupComparison> previewRuleGroup(nx::VmsClient& vms, db::Database& database,
                                                   std::string_view profileName) {
    std::vector<db::RuleSet> links = db::getProfileLinks(database, profileName);
    auto listed = vms.rules().list();
    if (!listed) return platform::Error("failed to read the VMS's rules", listed.error());
    return compareGroup(links, rulesNowOf(*listed));
}

void saveRuleGroup(nx::VmsClient& vms, Automation& automation, const db::Profile& group, std::string_view oldName) {
    const bool rename = !oldName.empty() && oldName != group.ProfileId;
    if (rename) {
        // The VMS first: a group stored under the new name is replaced, its buttons with it; the
        // soft triggers move to the new name, the old name's leftovers go, and the rule table is
        // read afresh.
        nx::deleteSoftTriggerRules(vms, group.ProfileId, nx::kModuleEventRules);
        nx::updateSoftTriggerRules(vms, oldName, group.ProfileId, nx::kModuleEventRules);
        nx::deleteSoftTriggerRules(vms, oldName, nx::kModuleEventRules);
        (void)refreshRules(vms, automation);  // a failure keeps the table as it was, and is logged
    }
    db::Database& database = automation.database();
    auto writes = automation.lockWrites();
    if (rename) {
        // References move first, so deleting the old name finds none of them left.
        db::updateProfileScheduleTargets(database, oldName, group.ProfileId);
        db::updateProfileTimerRuleGroups(database, oldName, group.ProfileId);
        db::deleteProfile(database, oldName);
    }
    db::createProfile(database, group);
}

void deleteRuleGroup(nx::VmsClient& vms, Automation& automation, std::string_view name) {
    nx::deleteSoftTriggerRules(vms, name, nx::kModuleEventRules);
    auto writes = automation.lockWrites();
    db::deleteProfile(automation.database(), name);
}

std::optional<std::string> createRuleGroupSoftTrigger(nx::VmsClient& vms, std::string_view name) {
    auto answer = nx::createVyrnSoftTrigger(vms, name, {}, nx::kModuleEventRules);
    // A legacy VMS echoes the rule, whose URL carries the service account's password.
    logDebug("Creating rule", {{"event", nx::maskUrlPasswords(answer.value_or(std::string()))}});
    return answer;
}

}  // namespace vyrn::automation
