/*
 * Creates, renames and deletes event rules in the VMS through a VmsClient, in the legacy ec2 form
 * or the rest/v4 form as the version gates decide. A soft-trigger rule is recognised by two marks
 * together: its comment, kSoftTriggerPrefix plus an ID, and the module its action text names.
 * Creating posts one encoded rule under a fresh UUID. Renaming and deleting read the rules first,
 * keep those that bear both marks and send one request per match, so a failure midway leaves the
 * earlier changes in place. Nothing is remembered here between calls.
 */
#include "nx/soft_triggers.hpp"

#include "nx/event_rules.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "platform/build_info.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"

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

// The module a legacy rule's action text names; empty when its parameters do not decode.
std::string legacySoftTriggerModule(const EventRulesJson& rule) {
    // An empty result differs from any real module name, so a rule without readable parameters is
    // passed over by the renaming loop.
    if (rule.ActionParams.empty()) return {};
    auto params = decodeJsonText<ActionParamsJson>(rule.ActionParams);
    return params ? softTriggerModule(params->Text) : std::string();
}

// A legacy rule's condition and action text renamed to newId. Parts that do not decode are kept
// as they are rather than replaced by an empty record.
void renameLegacySoftTrigger(EventRulesJson& rule, std::string_view newId, std::string_view eventType) {
    // EventCondition and ActionParams are JSON texts held inside the rule's own JSON. Each is
    // decoded, changed in one field and encoded back to text before the caller encodes the rule
    // around it.
    rule.Comment = std::string(kSoftTriggerPrefix) + std::string(newId);
    if (!rule.EventCondition.empty()) {
        if (auto condition = decodeJsonText<EventConditionJson>(rule.EventCondition)) {
            condition->Caption = std::string(newId);
            rule.EventCondition = encodeJson(*condition);
        }
    }
    if (!rule.ActionParams.empty()) {
        if (auto params = decodeJsonText<ActionParamsJson>(rule.ActionParams)) {
            // The event type is written again along with the new ID, because later renames and
            // deletions read the module back from this text to find the rule.
            params->Text = legacySoftTriggerText(softTriggerEventTexts(eventType, newId));
            rule.ActionParams = encodeJson(*params);
        }
    }
}

// The rule's ID stays untouched, since the caller needs it to address the rule it patches.
void renameModernSoftTrigger(ModernEventRule& rule, std::string_view newId, std::string_view eventType) {
    rule.Comment = std::string(kSoftTriggerPrefix) + std::string(newId);
    rule.Event.TriggerName = std::string(newId);
    // Whatever the old content held, the new one carries exactly the new event texts.
    if (!rule.Action.Content.empty()) rule.Action.Content = encodeJson(softTriggerEventTexts(eventType, newId));
}

// Returns how many rules the VMS confirmed as saved. Zero therefore also covers rules that could
// not be read and saves that failed; separate log lines tell these cases apart.
int updateLegacySoftTriggers(VmsClient& vms, std::string_view oldId, std::string_view newId,
                             std::string_view eventType) {
    const std::string oldComment = std::string(kSoftTriggerPrefix) + std::string(oldId);
    auto rules = getEventRulesLegacy(vms);
    if (!rules) {
        logError("SoftTrigger rules not renamed: the VMS's rules could not be read",
                 {{"oldId", oldId}, {"newId", newId}, {"err", rules.error().text()}});
        return 0;
    }
    int updated = 0;
    // Taken by value because the rename edits it; the list that was read stays as it was.
    for (auto rule : *rules) {
        // The whole comment must be equal, not just its start: with oldId "Lobby" the rule
        // "_vyrn_event_trigger_Lobby" matches and "_vyrn_event_trigger_Lobby2" does not. The
        // module is checked before the rename, which overwrites the text it is read from.
        if (rule.Comment != oldComment || legacySoftTriggerModule(rule) != eventType) continue;
        renameLegacySoftTrigger(rule, newId, eventType);
        auto reply = vms.setNxAPI("ec2/saveEventRule", encodeJson(rule), "POST");
        // A body is present only after a readable answer with status 200, and an empty body still
        // counts as success. A failed save does not stop the loop.
        if (reply.body) {
            logDebug(
                "Successfully updated profile notification rule via legacy API",
                {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}, {"response", maskUrlPasswords(*reply.body)}});
            ++updated;
        } else {
            logDebug("Failed to update profile notification rule via legacy API",
                     {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}});
        }
    }
    return updated;
}

int updateModernSoftTriggers(VmsClient& vms, std::string_view oldId, std::string_view newId,
                             std::string_view eventType) {
    const std::string oldComment = std::string(kSoftTriggerPrefix) + std::string(oldId);
    auto rules = getEventRulesModern(vms);
    if (!rules) {
        logError("SoftTrigger rules not renamed: the VMS's rules could not be read",
                 {{"oldId", oldId}, {"newId", newId}, {"err", rules.error().text()}});
        return 0;
    }
    int updated = 0;
    for (auto rule : *rules) {
        // Here the action content itself is what names the module, so no parameters have to be
        // decoded first as in the legacy form.
        if (rule.Comment != oldComment || softTriggerModule(rule.Action.Content) != eventType) continue;
        logDebug("Found profile notification rule to update",
                 {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}});
        renameModernSoftTrigger(rule, newId, eventType);
        // The ID in the path selects the rule to change, while the body carries the whole renamed
        // rule.
        auto reply = vms.setNxAPI("rest/v4/events/rules/" + rule.ID, encodeJson(rule), "PATCH");
        if (reply.body) {
            logDebug(
                "Successfully updated profile notification rule via modern API",
                {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}, {"response", maskUrlPasswords(*reply.body)}});
            ++updated;
        } else {
            logDebug("Failed to update profile notification rule via modern API",
                     {{"oldId", oldId}, {"newId", newId}, {"ruleID", rule.ID}});
        }
    }
    return updated;
}

}  // namespace

// Nothing is returned: a missing UUID ends the call before any request, and a refused request
// shows only in the log.
void createVyrnSoftTriggerHandler(VmsClient& vms, std::string_view prefix, std::string_view hardwareid) {
    logDebug("Creating Vyrn Generic Event Handler...");
    std::string port = vms.settings().Port;
    if (port.empty()) port = std::string(platform::kDefaultPort);
    auto ruleId = newUuid();
    if (!ruleId) return;

    // This gate differs from the one for soft triggers. On 6.1.1 the callback rule takes the
    // modern form, while createVyrnSoftTrigger still uses the legacy one. An unknown version
    // counts as legacy in both.
    if (vms.isNxVersionLegacy()) {
        const std::string event = encodeJson(legacyCallbackRule(prefix, hardwareid, port, *ruleId));
        auto reply = vms.setNxAPI(vms.proxyPath("ec2/saveEventRule"), event, "POST");
        logDebug("createVyrnEventHandler (Legacy)", {{"event", maskUrlPasswords(event)}});
        if (reply.body) logDebug("Response (Legacy)", {{"response", maskUrlPasswords(*reply.body)}});
        return;
    }
    const std::string event = encodeJson(modernCallbackRule(prefix, hardwareid, port, *ruleId));
    auto reply = vms.setNxAPI(vms.proxyPath("rest/v4/events/rules"), event, "POST");
    logDebug("createVyrnEventHandler (Modern)", {{"event", maskUrlPasswords(event)}});
    if (reply.body) logDebug("Response (Modern)", {{"response", maskUrlPasswords(*reply.body)}});
}

std::optional<std::string> createVyrnSoftTrigger(VmsClient& vms, std::string_view vyrnid,
                                                 const std::vector<std::string>& cameras, std::string_view eventType) {
    // The reference stays valid across the requests below: a token refresh replaces only
    // BearerToken in the client's settings.
    const std::string& hardwareId = vms.settings().HardwareID;
    // Without the server's ID neither the proxy path nor the rule could name the local server, so
    // no request is made.
    if (vyrnid.empty() || hardwareId.empty()) {
        logDebug("createVyrnEvent: calldata is empty, returning nil");
        return std::nullopt;
    }
    auto ids = newSoftTriggerIds();
    if (!ids) return std::nullopt;

    if (vms.shouldUseLegacyVyrnSoftTriggerCreate()) {
        // The VMS calls its own API with these credentials when the button is pressed.
        const std::string url =
            legacyEventUrl(vms.getNxServerURL(), hardwareId, vms.settings().Username, vms.settings().Password);
        const std::string event = encodeJson(legacySoftTriggerRule(vyrnid, eventType, url, *ids));
        auto reply = vms.setNxAPI(vms.proxyPath("ec2/saveEventRule"), event, "POST");
        // The rule embeds a URL built from the service account's name and password, so the text
        // passes through maskUrlPasswords before it is logged.
        logDebug("createVyrnEvent (Legacy)", {{"event", maskUrlPasswords(event)}});
        if (reply.body) logDebug("Return (Legacy)", {{"response", maskUrlPasswords(*reply.body)}});
        // Holds a value even when the VMS answers 200 with an empty body; none means that the
        // request failed.
        return reply.body;
    }

    // Versions below 6.1.2 have already left through the legacy branch, so false here means a
    // build of 6.1.2 itself, such as "6.1.2.42957", and "6.1.3" gives true.
    const bool genericEndpoint = vms.isNxVersionStrictlyGreaterThan("6.1.2");
    const std::string event =
        encodeJson(modernSoftTriggerRule(vyrnid, eventType, hardwareId, cameras, genericEndpoint, *ids));
    auto reply = vms.setNxAPI(vms.proxyPath("rest/v4/events/rules"), event, "POST");
    logDebug("createVyrnEvent (Modern)", {{"event", maskUrlPasswords(event)}});
    if (reply.body) logDebug("Return (Modern)", {{"response", maskUrlPasswords(*reply.body)}});
    return reply.body;
}

void updateSoftTriggerRules(VmsClient& vms, std::string_view oldId, std::string_view newId,
                            std::string_view eventType) {
    // The gate is the same as in createVyrnSoftTrigger, so the rules are searched through the API
    // form in which this VMS version gets them. Using isNxVersionLegacy instead would look for the
    // legacy rules of a 6.1.1 server through the modern API.
    const int totalUpdated = vms.shouldUseLegacyVyrnSoftTriggerCreate()
                                 ? updateLegacySoftTriggers(vms, oldId, newId, eventType)
                                 : updateModernSoftTriggers(vms, oldId, newId, eventType);
    if (totalUpdated > 0) {
        logDebug("Completed update of profile notification rules",
                 {{"oldId", oldId}, {"newId", newId}, {"totalUpdated", totalUpdated}});
    } else {
        logDebug("No profile notification rules found to update", {{"oldId", oldId}, {"newId", newId}});
    }
}

void deleteSoftTriggerRules(VmsClient& vms, std::string_view profileId, std::string_view eventType) {
    const std::string comment = std::string(kSoftTriggerPrefix) + std::string(profileId);
    // The unified list gives legacy and modern rules one shape, so a single loop serves both and
    // no version gate is needed here.
    auto rules = getEventRulesUnified(vms);
    if (!rules) {
        logError("SoftTrigger rules not deleted: the VMS's rules could not be read",
                 {{"profileId", profileId}, {"err", rules.error().text()}});
        return;
    }
    int totalDeleted = 0;
    for (const auto& rule : *rules) {
        // The unified rule's action content is the legacy action text or the modern content.
        if (rule.Comment != comment || softTriggerModule(rule.ActionContent) != eventType) continue;
        logDebug("Found SoftTrigger rule to delete", {{"profileId", profileId}, {"ruleID", rule.ID}});
        if (auto err = deleteNxRule(vms, rule.ID); !err.ok()) {
            logDebug("Failed to delete SoftTrigger rule",
                     {{"profileId", profileId}, {"ruleID", rule.ID}, {"error", err.error().text()}});
            // One rule that cannot be deleted does not keep the others from being tried; the total
            // counts confirmed deletions only.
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
