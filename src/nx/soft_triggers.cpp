#include "nx/soft_triggers.hpp"

#include "nx/rule_api.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "platform/build_info.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

// A failure is logged here, so callers can give up without a log line of their own.
std::optional<std::string> newUuid() {
    auto id = platform::uuidV4();
    if (!id) {
        logError("Failed to create rule ID", {{"err", id.error().text()}});
        return std::nullopt;
    }
    return *id;
}

// Yields both IDs or neither, so that a rule is not built with one of them blank.
std::optional<SoftTriggerIds> newSoftTriggerIds() {
    auto rule = newUuid();
    auto trigger = newUuid();
    if (!rule || !trigger) return std::nullopt;
    return SoftTriggerIds{*rule, *trigger};
}

// Moves the soft-trigger rules of (eventType, oldId), as the rule API lists them, to newId; the
// number moved.
int moveSoftTriggers(const VmsRules& rules, std::string_view oldId, std::string_view newId,
                     std::string_view eventType) {
    const std::string oldComment = std::string(kSoftTriggerPrefix) + std::string(oldId);
    auto listed = rules.list();
    if (!listed) {
        logError("SoftTrigger rules not renamed: the VMS's rules could not be read",
                 {{"oldId", oldId}, {"newId", newId}, {"err", listed.error().text()}});
        return 0;
    }
    const RuleEdit moved = softTriggerMove(newId, eventType);
    const std::string via = " via " + platform::asciiLowered(rules.name()) + " API";
    int updated = 0;
    for (const auto& entry : *listed) {
        const UnifiedEventRule& rule = entry.rule;
        // The unified rule's action content is the legacy action text or the modern content.
        if (rule.Comment != oldComment || softTriggerModule(rule.ActionContent) != eventType) continue;
        logDebug("Found profile notification rule to update",
                 {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}});
        auto reply = rules.save(entry, moved);
        if (reply.body) {
            logDebug(
                "Successfully updated profile notification rule" + via,
                {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}, {"response", maskUrlPasswords(*reply.body)}});
            ++updated;
        } else {
            logDebug("Failed to update profile notification rule" + via,
                     {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}});
        }
    }
    return updated;
}

}  // namespace

void createVyrnSoftTriggerHandler(VmsClient& vms, std::string_view prefix, std::string_view hardwareid) {
    logDebug("Creating Vyrn Generic Event Handler...");
    std::string port = vms.settings().Port;
    if (port.empty()) port = std::string(platform::kDefaultPort);
    auto ruleId = newUuid();
    if (!ruleId) return;

    const VmsRules rules = vms.rules();
    auto sent = rules.create({[&] { return legacyCallbackRule(prefix, hardwareid, port, *ruleId); },
                              [&] { return modernCallbackRule(prefix, hardwareid, port, *ruleId); }},
                             RulePath::LocalServer);
    const std::string form = "(" + std::string(rules.name()) + ")";
    logDebug("createVyrnEventHandler " + form, {{"event", maskUrlPasswords(sent.body)}});
    if (sent.reply.body) logDebug("Response " + form, {{"response", maskUrlPasswords(*sent.reply.body)}});
}

std::optional<std::string> createVyrnSoftTrigger(VmsClient& vms, std::string_view vyrnid,
                                                 const std::vector<std::string>& cameras, std::string_view eventType) {
    const std::string& hardwareId = vms.settings().HardwareID;
    if (vyrnid.empty() || hardwareId.empty()) {
        logDebug("createVyrnEvent: calldata is empty, returning nil");
        return std::nullopt;
    }
    auto ids = newSoftTriggerIds();
    if (!ids) return std::nullopt;

    const VmsRules rules = vms.softTriggerRules();
    auto sent =
        rules.create({[&] {
                          // The VMS calls its own API with these credentials when the button is pressed.
                          const std::string url = legacyEventUrl(vms.getNxServerURL(), hardwareId,
                                                                 vms.settings().Username, vms.settings().Password);
                          return legacySoftTriggerRule(vyrnid, eventType, url, *ids);
                      },
                      [&] {
                          const bool genericEndpoint = vms.generation().softTriggersPostGenericEvents;
                          return modernSoftTriggerRule(vyrnid, eventType, hardwareId, cameras, genericEndpoint, *ids);
                      }},
                     RulePath::LocalServer);
    const std::string form = "(" + std::string(rules.name()) + ")";
    logDebug("createVyrnEvent " + form, {{"event", maskUrlPasswords(sent.body)}});
    if (sent.reply.body) logDebug("Return " + form, {{"response", maskUrlPasswords(*sent.reply.body)}});
    return sent.reply.body;
}

void updateSoftTriggerRules(VmsClient& vms, std::string_view oldId, std::string_view newId,
                            std::string_view eventType) {
    const int totalUpdated = moveSoftTriggers(vms.softTriggerRules(), oldId, newId, eventType);
    if (totalUpdated > 0) {
        logDebug("Completed update of profile notification rules",
                 {{"oldId", oldId}, {"newId", newId}, {"totalUpdated", totalUpdated}});
    } else {
        logDebug("No profile notification rules found to update", {{"oldId", oldId}, {"newId", newId}});
    }
}

void deleteSoftTriggerRules(VmsClient& vms, std::string_view profileId, std::string_view eventType) {
    const std::string comment = std::string(kSoftTriggerPrefix) + std::string(profileId);
    auto rules = vms.rules().list();
    if (!rules) {
        logError("SoftTrigger rules not deleted: the VMS's rules could not be read",
                 {{"profileId", profileId}, {"err", rules.error().text()}});
        return;
    }
    int totalDeleted = 0;
    for (const auto& listed : *rules) {
        const UnifiedEventRule& rule = listed.rule;
        if (rule.Comment != comment || softTriggerModule(rule.ActionContent) != eventType) continue;
        logDebug("Found SoftTrigger rule to delete", {{"profileId", profileId}, {"ruleID", rule.ID}});
        if (auto err = vms.rules().remove(rule.ID); !err.ok()) {
            logDebug("Failed to delete SoftTrigger rule",
                     {{"profileId", profileId}, {"ruleID", rule.ID}, {"error", err.error().text()}});
            continue;
        }
        logDebug("Successfully deleted SoftTrigger rule", {{"profileId", profileId}, {"ruleID", rule.ID}});
        ++totalDeleted;
    }
    if (totalDeleted > 0) {
        logDebug("Completed deletion of SoftTrigger rules", {{"profileId", profileId}, {"totalDeleted", totalDeleted}});
    } else {
        logDebug("No SoftTrigger rules found to delete", {{"profileId", profileId}});
    }
}

}  // namespace vyrn::nx
