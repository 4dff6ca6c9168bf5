#include "automation/rule_sync.hpp"

#include "db/rule_table.hpp"
#include "nx/event_rules.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

using platform::logDebug;
using platform::logError;

void refreshRules(nx::VmsClient& vms) {
    createDbRulesFromUnified(vms, nx::getEventRulesUnified(vms));
    logDebug("Refreshed rules");
}

void createDbRulesFromUnified(nx::VmsClient& vms, const std::vector<UnifiedEventRule>& r) {
    const std::string& hardwareId = vms.settings().HardwareID;
    const std::string handlerComment = std::string(nx::kSoftTriggerPrefix) + hardwareId;

    std::vector<UnifiedEventRule> kept;
    std::vector<std::string> handlersToEnable;
    bool handlerFound = false;
    for (const auto& rule : r) {
        if (rule.Comment.empty()) {
            logDebug("Skipping rule without comment", {{"id", rule.ID}});
            continue;
        }
        if (rule.Comment == handlerComment) {
            logDebug("Vyrn Generic Event Handler already exists, skipping creation.");
            if (!rule.Enabled) {
                logError("Vyrn Generic Event Handler is disabled, enabling it.", {{"ruleID", rule.ID}});
                handlersToEnable.push_back(rule.ID);
            }
            handlerFound = true;
            continue;
        }
        kept.push_back(rule);
    }
    db::replaceRuleTable(kept);

    // The VMS requests come once the table is committed: they may take seconds.
    if (!handlersToEnable.empty()) {
        bool legacy = vms.isNxVersionLegacy();
        for (const auto& id : handlersToEnable) nx::setRuleEnabledInNx(vms, id, true, legacy);
    }
    if (!handlerFound) nx::createVyrnSoftTriggerHandler(vms, nx::kSoftTriggerPrefix, hardwareId);
}

std::vector<EventRulesJson> synchronisedRules(nx::VmsClient& vms) {
    refreshRules(vms);
    return db::getRules();
}

}  // namespace vyrn::automation
