/*
 * Refills the local rule table from the list the VMS returns, and sends a group's stored on/off
 * states back the other way. A refresh fetches the rules first, then rewrites the table, and only
 * after the commit enables or creates the callback rule. That rule is recognised by its comment,
 * the soft-trigger prefix plus the HardwareID setting, and is kept out of the table.
 */
#include "nx/rule_sync.hpp"

#include "db/db_handle.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "nx/event_rules.hpp"
#include "nx/local_server.hpp"
#include "nx/rule_store.hpp"
#include "nx/soft_triggers.hpp"
#include "nx/version_gates.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

void refreshRules() {
    createDbRulesFromUnified(getEventRulesUnified());
    logDebug("Refreshed rules");
}

// An empty list leaves the table empty and, as no callback rule is found in it, leads to a new
// one.
void createDbRulesFromUnified(const std::vector<UnifiedEventRule>& r) {
    std::string hardwareId = db::getSetting(db::keys::HardwareID);
    std::string handlerComment = std::string(kSoftTriggerPrefix) + hardwareId;
    local server = getLocalServer();
    bool legacy = isNxVersionLegacy();

    // The table is emptied and refilled in one transaction, so readers see the old or the new
    // contents. VMS requests wait until it is committed: they may take seconds.
    std::vector<std::string> handlersToEnable;
    bool handlerFound = false;
    {
        auto tx = db::handle().begin();
        if (!tx) db::fatalStoreError(tx.error().text());
        (void)tx->exec("DELETE FROM rule;");
        for (const auto& rule : r) {
            // The table was emptied above, so a rule skipped here is gone after the commit even if
            // an earlier refresh had stored it.
            if (rule.Comment.empty()) {
                logDebug("Skipping rule without comment", {{"id", rule.ID}});
                continue;
            }
            // The whole comment must match: a group's soft trigger shares the prefix but ends in
            // the group's name, so it is stored like other rules.
            if (rule.Comment == handlerComment) {
                logDebug("Vyrn Generic Event Handler already exists, skipping creation.");
                if (!rule.Enabled) {
                    logError("Vyrn Generic Event Handler is disabled, enabling it.", {{"ruleID", rule.ID}});
                    handlersToEnable.push_back(rule.ID);
                }
                // Set for a disabled handler too, since that one is enabled below and a second
                // must not be created.
                handlerFound = true;
                continue;
            }
            createDbRuleFromUnified(rule, &*tx);
            logDebug("Creating rule", {{"comment", rule.Comment}});
        }
        if (auto error = tx->commit()) db::fatalStoreError(error->text());
    }

    for (const auto& id : handlersToEnable) setRuleEnabledInNx(server.ID, id, true, legacy);
    if (!handlerFound) createVyrnSoftTriggerHandler(kSoftTriggerPrefix, hardwareId);
}

void enableProfile(std::string_view profileName) {
    std::vector<EventRulesJson> rules = getProfileRules(profileName);
    if (rules.empty()) {
        logDebug("No rules found for profile", {{"profileName", profileName}});
        return;
    }
    logDebug("Enabling/Disabling Ruleset", {{"profileName", profileName}, {"ruleCount", rules.size()}});
    local server = getLocalServer();
    bool legacy = isNxVersionLegacy();
    // VyrnEnabled comes from the group, so a member stored as off is switched off here.
    for (const auto& rule : rules) setRuleEnabledInNx(server.ID, rule.ID, rule.VyrnEnabled, legacy);
}

}  // namespace vyrn::nx
