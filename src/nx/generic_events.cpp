/*
 * Creates, carries over and deletes the notification rules of an event type and ID, and sends the
 * events that belong to them. What ties these together is the marker built by genericEventMarker:
 * it stands in a rule's comment, and a rule counts as ours only if both its comment and its event
 * caption match. Creating therefore starts by reading the VMS's rules, and a new rule is made only
 * when that read succeeded and found none. The public functions return nothing, so their outcome
 * shows only in the log.
 */
#include "nx/generic_events.hpp"

#include "nx/event_rules.hpp"
#include "nx/notification_rules.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

constexpr std::string_view kRuleExists = "Event notification rule already exists, skipping creation";

// Looks for the legacy rule of (eventType, marker); on a rename carries the old marker's rule
// over to the new one in place (same ID, so the VMS replaces it). True when a rule now exists; an
// error when the rules could not be read.
platform::Result<bool> legacyRuleInPlace(VmsClient& vms, std::string_view eventType, const std::string& marker,
                                         const std::string* oldMarker) {
    auto rules = getEventRulesLegacy(vms);
    if (!rules) return rules.error();
    bool exists = false;
    // Taken by value because a rename edits the rule before sending it back.
    for (auto rule : *rules) {
        // Made anew for each rule, so nothing carries over from the one before. An empty or
        // undecodable condition leaves it at its defaults, and one odd rule does not end the
        // search.
        EventConditionJson condition;
        if (!rule.EventCondition.empty()) {
            if (auto decoded = decodeJsonText<EventConditionJson>(rule.EventCondition)) condition = std::move(*decoded);
        }
        if (condition.Caption != eventType) continue;
        if (oldMarker != nullptr && rule.Comment == *oldMarker) {
            // The marker has to change in both places: later searches and deletion compare the
            // comment, while the event condition holds it as ResourceName.
            rule.Comment = marker;
            condition.ResourceName = marker;
            condition.Caption = std::string(eventType);
            // The condition is JSON text inside the rule, so edits to the decoded copy reach the
            // VMS only once it is encoded back.
            rule.EventCondition = encodeJson(condition);
            createEventRuleLegacy(vms, rule);
            exists = true;
        } else if (rule.Comment == marker) {
            // The loop runs on after a match, so if several rules bear the old marker, each of
            // them is carried over.
            exists = true;
        }
    }
    return exists;
}

// The modern counterpart of legacyRuleInPlace, with the same result. Caption and source are plain
// fields of the rule here, so no inner JSON needs decoding, and the changed rule goes back by
// PATCH to the path of its own ID.
platform::Result<bool> modernRuleInPlace(VmsClient& vms, std::string_view eventType, const std::string& marker,
                                         const std::string* oldMarker) {
    auto rules = getEventRulesModern(vms);
    if (!rules) return rules.error();
    bool exists = false;
    for (auto rule : *rules) {
        if (rule.Event.Caption.Value != eventType) continue;
        if (oldMarker != nullptr && rule.Comment == *oldMarker) {
            rule.Comment = marker;
            rule.Event.Caption.Value = std::string(eventType);
            rule.Event.Source.Value = marker;
            vms.setNxAPI("rest/v4/events/rules/" + rule.ID, encodeJson(rule), "PATCH");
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
    const std::string marker = genericEventMarker(eventId);
    // Only the first old ID is looked at. With eventId "9", an old ID of "7" is a rename; an empty
    // list, an empty first entry or "9" itself is not, and then only the current marker is
    // searched for.
    const bool rename = !oldEventId.empty() && !oldEventId.front().empty() && oldEventId.front() != eventId;
    const std::string oldMarker = rename ? genericEventMarker(oldEventId.front()) : std::string();
    // Null tells the search that there is no rename. Otherwise it points at the local oldMarker,
    // which outlives the call below.
    const std::string* renamedFrom = rename ? &oldMarker : nullptr;

    const auto exists = vms.isNxVersionLegacy() ? legacyRuleInPlace(vms, eventType, marker, renamedFrom)
                                                : modernRuleInPlace(vms, eventType, marker, renamedFrom);
    // Two different questions: !exists asks whether the read failed, *exists below whether a rule
    // was found.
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

    // The ID is drawn only once a new rule is known to be needed; a carried-over rule keeps its
    // own.
    auto ruleId = platform::uuidV4();
    if (!ruleId) {
        logError("Failed to create event notification rule ID", {{"err", ruleId.error().text()}});
        return;
    }
    if (vms.isNxVersionLegacy()) {
        createEventRuleLegacy(vms, legacyNotificationRule(eventType, eventId, *ruleId));
    } else {
        createEventRuleModern(vms, modernNotificationRule(eventType, eventId, *ruleId));
    }
}

void sendNxGenericEventNotification(VmsClient& vms, std::string_view eventType, std::string_view eventId,
                                    std::string_view action) {
    if (eventType.empty() || eventId.empty() || action.empty()) {
        logDebug("sendNxGenericEventNotification: invalid parameters, returning",
                 {{"eventType", eventType}, {"eventId", eventId}, {"action", action}});
        return;
    }
    const std::string payload = encodeJson(genericEventNotification(eventType, eventId, action));
    auto reply = vms.setNxAPI(genericEventEndpoint(vms.isNxVersionLegacy()), payload, "POST");
    // Only 200 counts as sent; any other status, other 2xx codes included, is logged as an error.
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
    // The unified form lets one loop serve both versions, and deleteNxRule then picks the matching
    // call by asking the same version gate.
    auto rules = getEventRulesUnified(vms);
    if (!rules) {
        logError("Event notification rules not deleted: the VMS's rules could not be read",
                 {{"eventType", eventType}, {"eventId", eventId}, {"err", rules.error().text()}});
        return;
    }
    int totalDeleted = 0;
    for (const auto& rule : *rules) {
        // Both must match: a rule with the same caption but another comment stays, as does one
        // with this marker under another event type.
        if (rule.Comment != marker || rule.EventCaption != eventType) continue;
        logDebug("Found event notification rule to delete",
                 {{"eventType", eventType}, {"eventId", eventId}, {"ruleID", rule.ID}});
        if (auto err = deleteNxRule(vms, rule.ID); !err.ok()) {
            logDebug(
                "Failed to delete event notification rule",
                {{"eventType", eventType}, {"eventId", eventId}, {"ruleID", rule.ID}, {"error", err.error().text()}});
            // A failed deletion does not stop the rest and is not counted: of three matching rules
            // with one failure, totalDeleted ends at 2.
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
