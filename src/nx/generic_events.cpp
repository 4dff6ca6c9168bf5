#include "nx/generic_events.hpp"

#include "nx/notification_rules.hpp"
#include "nx/rule_api.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

constexpr std::string_view kRuleExists = "Event notification rule already exists, skipping creation";

// Looks for the notification rule of (eventType, eventId); on a rename carries the old marker's
// rule over to eventId's in place (same ID, so the VMS replaces it). True when a rule now
// exists; an error when the rules could not be read.
platform::Result<bool> ruleInPlace(const VmsRules& rules, std::string_view eventType, std::string_view eventId,
                                   const std::string* oldMarker) {
    auto listed = rules.list();
    if (!listed) return listed.error();
    const RuleEdit carried = notificationCarry(eventType, eventId);
    const std::string& marker = carried.comment;
    bool exists = false;
    for (const auto& entry : *listed) {
        const UnifiedEventRule& rule = entry.rule;
        if (rule.EventCaption != eventType) continue;
        if (oldMarker != nullptr && rule.Comment == *oldMarker) {
            rules.save(entry, carried);
            exists = true;
        } else if (rule.Comment == marker) {
            exists = true;
        }
    }
    return exists;
}

}  // namespace

void createNxGenericEventHandler(VmsClient& vms, std::string_view eventType, std::string_view eventId,
                                 const std::vector<std::string>& oldEventId) {
    if (eventType.empty() || eventId.empty()) {
        logDebug("createNxGenericEventHandler: invalid parameters, returning",
                 {{"eventType", eventType}, {"eventId", eventId}});
        return;
    }
    const bool rename = !oldEventId.empty() && !oldEventId.front().empty() && oldEventId.front() != eventId;
    const std::string oldMarker = rename ? genericEventMarker(oldEventId.front()) : std::string();
    const std::string* renamedFrom = rename ? &oldMarker : nullptr;

    const auto exists = ruleInPlace(vms.rules(), eventType, eventId, renamedFrom);
    if (!exists) {
        // Whether the rule exists is unknown: creating one could make a second.
        logError("Event notification rule not created: the VMS's rules could not be read",
                 {{"eventType", eventType}, {"eventId", eventId}, {"err", exists.error().text()}});
        return;
    }
    if (*exists) {
        logDebug(kRuleExists, {{"eventType", eventType}, {"eventId", eventId}});
        return;
    }

    auto ruleId = platform::uuidV4();
    if (!ruleId) {
        logError("Failed to create event notification rule ID", {{"err", ruleId.error().text()}});
        return;
    }
    vms.rules().create({[&] { return legacyNotificationRule(eventType, eventId, *ruleId); },
                        [&] { return modernNotificationRule(eventType, eventId, *ruleId); }},
                       RulePath::Direct);
}

void sendNxGenericEventNotification(VmsClient& vms, std::string_view eventType, std::string_view eventId,
                                    std::string_view action) {
    if (eventType.empty() || eventId.empty() || action.empty()) {
        logDebug("sendNxGenericEventNotification: invalid parameters, returning",
                 {{"eventType", eventType}, {"eventId", eventId}, {"action", action}});
        return;
    }
    const std::string payload = encodeJson(genericEventNotification(eventType, eventId, action));
    auto reply = vms.setNxAPI(vms.rules().genericEventPath(), payload, "POST");
    if (reply.status == 200) {
        logDebug(
            "Event notification sent to NX",
            {{"eventType", eventType}, {"eventId", eventId}, {"action", action}, {"result", reply.body.value_or("")}});
        return;
    }
    logError("Failed to send event notification to NX",
             {{"eventType", eventType}, {"eventId", eventId}, {"action", action}});
}

void deleteNxGenericEventRules(VmsClient& vms, std::string_view eventType, std::string_view eventId) {
    const std::string marker = genericEventMarker(eventId);
    auto rules = vms.rules().list();
    if (!rules) {
        logError("Event notification rules not deleted: the VMS's rules could not be read",
                 {{"eventType", eventType}, {"eventId", eventId}, {"err", rules.error().text()}});
        return;
    }
    int totalDeleted = 0;
    for (const auto& listed : *rules) {
        const UnifiedEventRule& rule = listed.rule;
        if (rule.Comment != marker || rule.EventCaption != eventType) continue;
        logDebug("Found event notification rule to delete",
                 {{"eventType", eventType}, {"eventId", eventId}, {"ruleID", rule.ID}});
        if (auto err = vms.rules().remove(rule.ID); !err.ok()) {
            logDebug(
                "Failed to delete event notification rule",
                {{"eventType", eventType}, {"eventId", eventId}, {"ruleID", rule.ID}, {"error", err.error().text()}});
            continue;
        }
        logDebug("Successfully deleted event notification rule",
                 {{"eventType", eventType}, {"eventId", eventId}, {"ruleID", rule.ID}});
        ++totalDeleted;
    }
    if (totalDeleted > 0) {
        logDebug("Completed deletion of event notification rules",
                 {{"eventType", eventType}, {"eventId", eventId}, {"totalDeleted", totalDeleted}});
    } else {
        logDebug("No event notification rules found to delete", {{"eventType", eventType}, {"eventId", eventId}});
    }
}

}  // namespace vyrn::nx
