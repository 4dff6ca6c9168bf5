#include "nx/event_rules.hpp"

#include "nx/rule_conversion.hpp"
#include "nx/version_gates.hpp"
#include "platform/json_text.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;
using platform::logError;

namespace {

// Both listings work alike; only the record and the names in the log differ.
template <class Rule>
std::vector<Rule> readRules(std::string_view endpoint, std::string_view name) {
    auto body = getNxAPI(endpoint);
    if (!body || body->empty()) {
        logDebug(std::string(name) + ": No data returned from API");
        return {};
    }
    auto rules = decodeJsonListText<Rule>(*body);
    if (!rules) {
        logError(std::string(name) + ": Failed to unmarshal API response", {{"err", rules.error().text()}});
        return {};
    }
    logDebug(std::string(name) + ": Retrieved rules", {{"count", rules->size()}});
    return std::move(*rules);
}

}  // namespace

std::vector<EventRulesJson> getEventRulesLegacy() {
    return readRules<EventRulesJson>("ec2/getEventRules", "getEventRulesLegacy");
}

std::vector<ModernEventRule> getEventRulesModern() {
    return readRules<ModernEventRule>("rest/v4/events/rules", "getEventRulesModern");
}

std::vector<UnifiedEventRule> getEventRulesUnified() {
    std::vector<UnifiedEventRule> unified;
    if (isNxVersionLegacy()) {
        for (const auto& rule : getEventRulesLegacy()) {
            logDebug("Processing legacy rule", {{"id", rule.ID}, {"comment", rule.Comment}});
            unified.push_back(legacyToUnified(rule));
        }
    } else {
        for (const auto& rule : getEventRulesModern()) {
            logDebug("Processing modern rule", {{"id", rule.ID}, {"comment", rule.Comment}});
            unified.push_back(modernToUnified(rule));
        }
    }
    return unified;
}

NxReply setEventRuleCommon(std::string_view payload, std::string_view endpoint, std::string_view method) {
    return setNxAPI(endpoint, payload, method);
}

NxReply createEventRuleCommon(std::string_view payload, std::string_view endpoint) {
    return setEventRuleCommon(payload, endpoint, "POST");
}

std::optional<std::string> createEventRuleLegacy(const EventRulesJson& event) {
    return createEventRuleCommon(encodeJson(event), "ec2/saveEventRule").body;
}

std::optional<std::string> createEventRuleModern(const ModernEventRule& event) {
    return createEventRuleCommon(encodeJson(event), "rest/v4/events/rules").body;
}

platform::Status deleteNxRule(std::string_view ruleID) {
    if (isNxVersionLegacy()) {
        auto reply = setNxAPI("ec2/removeEventRule", "{\"id\":" + platform::jsonQuote(ruleID) + "}", "POST");
        if (!reply.body) {
            logDebug("Failed to delete event rule via legacy API", {{"ruleID", ruleID}});
            return platform::Error("failed to delete event rule via legacy API");
        }
        logDebug("Successfully deleted event rule via legacy API", {{"ruleID", ruleID}, {"response", *reply.body}});
        return std::nullopt;
    }
    auto reply = setNxAPI("rest/v4/events/rules/" + std::string(ruleID), {}, "DELETE");
    if (reply.status == 200 || reply.status == 204) {
        logDebug("Successfully deleted event rule via modern API", {{"ruleID", ruleID}, {"statusCode", reply.status}});
        return std::nullopt;
    }
    logDebug("Failed to delete event rule via modern API",
             {{"ruleID", ruleID}, {"statusCode", reply.status}, {"response", reply.body.value_or("")}});
    return platform::Error("failed to delete event rule via modern API: HTTP " + std::to_string(reply.status));
}

void setRuleEnabledInNx(std::string_view serverID, std::string_view ruleID, bool enabled, bool isLegacy) {
    if (ruleID.empty()) {
        platform::logWarn("Cannot update NX rule state: missing rule ID");
        return;
    }
    std::string proxy = "proxy/https-insecure/" + std::string(serverID) + "/";
    if (isLegacy) {
        EventRulesSimpleJson change;
        change.Disabled = !enabled;
        change.ID = std::string(ruleID);
        setNxAPI(proxy + "ec2/saveEventRule", encodeJson(change), "POST");
        return;
    }
    ModernEventRuleSimpleJson change;
    change.Enabled = enabled;
    setNxAPI(proxy + "rest/v4/events/rules/" + std::string(ruleID), encodeJson(change), "PATCH");
}

}  // namespace vyrn::nx
