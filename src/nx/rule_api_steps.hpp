// The steps the legacy and the modern rule API share: the same requests and log lines, with the
// record, the paths and the conversion of each form.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/rule_api.hpp"
#include "platform/log.hpp"

namespace vyrn::nx {

// GET endpoint, decoded as a list of Rule and each rule converted by toUnified. No answer, an
// empty one or one that does not decode is a failed read, never an empty list. `name` starts the
// log lines of the read, `processing` is the line logged for each rule.
template <class Rule, class ToUnified>
platform::Result<std::vector<ListedRule>> listRules(VmsClient& vms, std::string_view endpoint, std::string_view name,
                                                    std::string_view processing, ToUnified toUnified) {
    auto body = vms.getNxAPI(endpoint);
    if (!body || body->empty()) {
        platform::logDebug(std::string(name) + ": No data returned from API");
        return platform::Error("failed to read the VMS's rules: no answer");
    }
    auto rules = decodeJsonListText<Rule>(*body);
    if (!rules) {
        platform::logError(std::string(name) + ": Failed to unmarshal API response", {{"err", rules.error().text()}});
        return platform::Error("failed to read the VMS's rules", rules.error());
    }
    platform::logDebug(std::string(name) + ": Retrieved rules", {{"count", rules->size()}});
    std::vector<ListedRule> listed;
    listed.reserve(rules->size());
    for (auto& rule : *rules) {
        platform::logDebug(processing, {{"id", rule.ID}, {"comment", rule.Comment}});
        UnifiedEventRule unified = toUnified(rule);
        listed.push_back({std::move(unified), std::move(rule)});
    }
    return listed;
}

// POST of a new rule's body to `endpoint`, or to the local server's proxy path of it.
inline RuleWrite postRule(VmsClient& vms, std::string_view endpoint, RulePath path, std::string body) {
    NxReply reply =
        vms.setNxAPI(path == RulePath::LocalServer ? vms.proxyPath(endpoint) : std::string(endpoint), body, "POST");
    return {std::move(body), std::move(reply)};
}

// The record of a listed rule in the form Rule, or none (logged) when another form listed it.
template <class Rule>
const Rule* listedRecord(const ListedRule& rule, std::string_view form) {
    const Rule* record = std::get_if<Rule>(&rule.record);
    if (record == nullptr) {
        platform::logError("Rule not saved: it was not read through the " + std::string(form) + " API",
                           {{"ruleID", rule.rule.ID}});
    }
    return record;
}

}  // namespace vyrn::nx
