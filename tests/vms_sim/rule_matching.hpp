// Which of the VMS's rules fire: generic events against the conditions of generic-event rules,
// soft-trigger presses against soft-trigger rules. Pure functions over the rule store.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vms_sim/rule_store.hpp"

namespace vyrn::vms_sim {

// The texts of an event, as rule conditions and action placeholders see them.
struct EventTexts {
    std::string caption;
    std::string description;
    std::string source;
};

// The keywords of a rules-engine filter value: separated by white space; a phrase in double
// quotes is one keyword.
std::vector<std::string> splitKeywords(std::string_view value);

// The text member `key` of a JSON object; empty when absent or not text.
std::string textOf(const nlohmann::ordered_json& object, const char* key);

// A legacy userDefinedEvent condition (its JSON text or the object): "caption", "description"
// and "resourceName" must each be a part of the event's caption, description and source; an
// empty or missing one accepts anything, and so does a condition that is not JSON.
bool legacyConditionMatches(const nlohmann::ordered_json& condition, const EventTexts& event);

// One rules-engine text filter {"checkType","value"} against a field. containsKeywords (the
// default): any keyword is a part of the field; doesNotContainKeywords: none is. No keywords
// accept anything. inList never and notInList always matches: the simulator has no lookup lists.
bool modernTextCheckMatches(const nlohmann::ordered_json& check, std::string_view field);

// Enabled rules reacting to this generic event (legacy "userDefinedEvent", modern "generic",
// each rule read in its own shape), in the store's order.
std::vector<const StoredRule*> rulesForGenericEvent(const RuleStore& rules, const EventTexts& event);

// Enabled soft-trigger rules of that button name (legacy "softwareTriggerEvent" with the
// condition's caption, modern "softTrigger" with event.triggerName), in the store's order.
std::vector<const StoredRule*> rulesForSoftTrigger(const RuleStore& rules, std::string_view name);

// A legacy rule's eventCondition or actionParams as an object, whether stored as JSON text or
// as an object; an empty object when it is neither.
nlohmann::ordered_json objectOf(const nlohmann::ordered_json& value);

}  // namespace vyrn::vms_sim
