/*
 * Copies the VMS's rules into the automation's rule table and keeps the callback rule present and
 * enabled. A refresh takes a ticket, reads the list and hands both to the refill, which writes the
 * table before it sends any request of its own. The ticket keeps overlapping synchronisations from
 * each creating the callback rule.
 */
#include "automation/rule_sync.hpp"

#include "automation/automation.hpp"
#include "db/rule_table.hpp"
#include "nx/rule_api.hpp"
#include "nx/soft_triggers.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

using platform::logDebug;
using platform::logError;

platform::Status refreshRules(nx::VmsClient& vms, Automation& automation) {
    auto ticket = automation.callbackRuleCreations().beforeRead();
    auto listed = vms.rules().list();
    // Taken once the list call has returned and before its result is checked, because success and
    // failure both record it.
    const platform::Clock::WallTime listedAt = automation.clock().wallNow();
    if (!listed) {
        platform::logWarn("Rules not refreshed: the rule table keeps the rules last read",
                          {{"err", listed.error().text()}});
        db::recordRuleSyncFailure(automation.database(), listedAt);
        return listed.error();
    }
    std::vector<UnifiedEventRule> rules;
    rules.reserve(listed->size());
    for (auto& entry : *listed) rules.push_back(std::move(entry.rule));
    listed->clear();
    createDbRulesFromUnified(vms, automation, rules, listedAt, ticket);
    logDebug("Refreshed rules");
    return {};
}

void createDbRulesFromUnified(nx::VmsClient& vms, Automation& automation, const std::vector<UnifiedEventRule>& r,
                              platform::Clock::WallTime listedAt, std::optional<CallbackRuleCreations::Ticket> ticket) {
    if (!ticket) ticket = automation.callbackRuleCreations().beforeRead();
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
        // The match is exact: for HardwareID "A1" the rule "_vyrn_event_trigger_A1" is left out,
        // while "_vyrn_event_trigger_B2" goes into the table like any other rule.
        if (rule.Comment == handlerComment) {
            logDebug("Vyrn Generic Event Handler already exists, skipping creation.");
            if (!rule.Enabled) {
                logError("Vyrn Generic Event Handler is disabled, enabling it.", {{"ruleID", rule.ID}});
                handlersToEnable.push_back(rule.ID);
            }
            // A disabled callback rule counts as found too, so it is switched back on rather than
            // created a second time.
            handlerFound = true;
            continue;
        }
        kept.push_back(rule);
    }
    db::replaceRuleTable(automation.database(), kept, listedAt);

    // The VMS requests come once the table is committed: they may take seconds.
    if (!handlersToEnable.empty()) {
        const nx::VmsRules rules = vms.rules();
        for (const auto& id : handlersToEnable) rules.setEnabled(id, true);
    }
    if (handlerFound) return;
    // The slot lives until the function returns, so it spans the creation request below.
    auto slot = automation.callbackRuleCreations().tryStart(*ticket);
    if (!slot) {
        logDebug("Vyrn Generic Event Handler is being created by another synchronisation, skipping creation.");
        return;
    }
    nx::createVyrnSoftTriggerHandler(vms, nx::kSoftTriggerPrefix, hardwareId);
}

RuleListing synchronisedRules(nx::VmsClient& vms, Automation& automation) {
    // The refresh has to come first, since the rules returned are read from the table it refills.
    bool fresh = refreshRules(vms, automation).ok();
    return {db::getRules(automation.database()), fresh};
}

}  // namespace vyrn::automation
