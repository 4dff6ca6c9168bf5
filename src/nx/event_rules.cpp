/*
 * Carries out the calls on a VMS's event rules in two dialects: ec2 endpoints for legacy versions,
 * rest/v4 endpoints for modern ones. Reading decodes the answer into the records of one dialect,
 * and getEventRulesUnified turns either kind into a common form. Creating passes through two thin
 * helpers down to VmsClient::setNxAPI. getEventRulesUnified and deleteNxRule ask the client for
 * its version themselves; the other functions leave that choice to the caller, who must pick the
 * form the VMS understands.
 */
#include "nx/event_rules.hpp"

#include "nx/rule_conversion.hpp"
#include "platform/json_text.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

// Both listings work alike; only the record and the names in the log differ. No answer, an empty
// one or one that does not decode is a failed read, never an empty list.
template <class Rule>
platform::Result<std::vector<Rule>> readRules(VmsClient& vms, std::string_view endpoint, std::string_view name) {
    auto body = vms.getNxAPI(endpoint);
    if (!body || body->empty()) {
        logDebug(std::string(name) + ": No data returned from API");
        return platform::Error("failed to read the VMS's rules: no answer");
    }
    // A body of JSON null decodes to an empty list without an error, so it counts as a successful
    // read of no rules.
    auto rules = decodeJsonListText<Rule>(*body);
    if (!rules) {
        logError(std::string(name) + ": Failed to unmarshal API response", {{"err", rules.error().text()}});
        return platform::Error("failed to read the VMS's rules", rules.error());
    }
    logDebug(std::string(name) + ": Retrieved rules", {{"count", rules->size()}});
    return std::move(*rules);
}

}  // namespace

platform::Result<std::vector<EventRulesJson>> getEventRulesLegacy(VmsClient& vms) {
    return readRules<EventRulesJson>(vms, "ec2/getEventRules", "getEventRulesLegacy");
}

platform::Result<std::vector<ModernEventRule>> getEventRulesModern(VmsClient& vms) {
    return readRules<ModernEventRule>(vms, "rest/v4/events/rules", "getEventRulesModern");
}

platform::Result<std::vector<UnifiedEventRule>> getEventRulesUnified(VmsClient& vms) {
    std::vector<UnifiedEventRule> unified;
    if (vms.isNxVersionLegacy()) {
        auto rules = getEventRulesLegacy(vms);
        // A failed read leaves before any conversion, so the caller gets the whole list or an
        // error, never a part of it.
        if (!rules) return rules.error();
        for (const auto& rule : *rules) {
            logDebug("Processing legacy rule", {{"id", rule.ID}, {"comment", rule.Comment}});
            unified.push_back(legacyToUnified(rule));
        }
    } else {
        auto rules = getEventRulesModern(vms);
        if (!rules) return rules.error();
        for (const auto& rule : *rules) {
            logDebug("Processing modern rule", {{"id", rule.ID}, {"comment", rule.Comment}});
            unified.push_back(modernToUnified(rule));
        }
    }
    return unified;
}

NxReply setEventRuleCommon(VmsClient& vms, std::string_view payload, std::string_view endpoint,
                           std::string_view method) {
    // Payload comes before endpoint in this function's parameters but after it in setNxAPI; both
    // are string views, so the compiler would not notice a swap.
    return vms.setNxAPI(endpoint, payload, method);
}

NxReply createEventRuleCommon(VmsClient& vms, std::string_view payload, std::string_view endpoint) {
    return setEventRuleCommon(vms, payload, endpoint, "POST");
}

std::optional<std::string> createEventRuleLegacy(VmsClient& vms, const EventRulesJson& event) {
    // Only the body is passed on; a caller that needs the HTTP status has to use
    // createEventRuleCommon, which returns the whole reply.
    return createEventRuleCommon(vms, encodeJson(event), "ec2/saveEventRule").body;
}

std::optional<std::string> createEventRuleModern(VmsClient& vms, const ModernEventRule& event) {
    return createEventRuleCommon(vms, encodeJson(event), "rest/v4/events/rules").body;
}

platform::Status deleteNxRule(VmsClient& vms, std::string_view ruleID) {
    if (vms.isNxVersionLegacy()) {
        // The legacy call takes the ID in the JSON body: ruleID ab gives {"id":"ab"}. jsonQuote
        // adds the quotes and escapes, so the ID must be passed in unquoted.
        auto reply = vms.setNxAPI("ec2/removeEventRule", "{\"id\":" + platform::jsonQuote(ruleID) + "}", "POST");
        if (!reply.body) {
            logDebug("Failed to delete event rule via legacy API", {{"ruleID", ruleID}});
            return platform::Error("failed to delete event rule via legacy API");
        }
        logDebug("Successfully deleted event rule via legacy API", {{"ruleID", ruleID}, {"response", *reply.body}});
        return {};
    }
    auto reply = vms.setNxAPI("rest/v4/events/rules/" + std::string(ruleID), {}, "DELETE");
    // Judged by status, unlike the legacy branch, which looks for a body: 204 means success
    // without content, so a missing body says nothing here.
    if (reply.status == 200 || reply.status == 204) {
        logDebug("Successfully deleted event rule via modern API", {{"ruleID", ruleID}, {"statusCode", reply.status}});
        return {};
    }
    logDebug("Failed to delete event rule via modern API",
             {{"ruleID", ruleID}, {"statusCode", reply.status}, {"response", reply.body.value_or("")}});
    return platform::Error("failed to delete event rule via modern API: HTTP " + std::to_string(reply.status));
}

void setRuleEnabledInNx(VmsClient& vms, std::string_view ruleID, bool enabled, bool isLegacy) {
    // Without an ID the modern path would end in "rules/" and name no single rule.
    if (ruleID.empty()) {
        platform::logWarn("Cannot update NX rule state: missing rule ID");
        return;
    }
    if (isLegacy) {
        EventRulesSimpleJson change;
        // The legacy form stores the opposite flag: enabled = true is sent as Disabled = false.
        change.Disabled = !enabled;
        change.ID = std::string(ruleID);
        vms.setNxAPI(vms.proxyPath("ec2/saveEventRule"), encodeJson(change), "POST");
        return;
    }
    ModernEventRuleSimpleJson change;
    change.Enabled = enabled;
    // The modern form names the rule in the path rather than in the body, and takes the flag
    // uninverted.
    vms.setNxAPI(vms.proxyPath("rest/v4/events/rules/" + std::string(ruleID)), encodeJson(change), "PATCH");
}

}  // namespace vyrn::nx
