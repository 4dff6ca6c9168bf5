/*
 * Picks the stored rules that react to a generic event or a soft-trigger press. Both searches walk
 * the store in order, skip disabled rules, and read each rule by its own shape: a legacy rule
 * through its eventCondition, which may be JSON text, a modern one through its event object.
 * Missing or wrongly typed members read as empty text or empty objects instead of failing, and an
 * empty filter accepts anything. The results are pointers to the store's rules, so they must not
 * be kept across a change to the store.
 */
#include "vms_sim/rule_matching.hpp"

#include <algorithm>
#include <cctype>

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

// A missing flag means enabled in both shapes, but a flag that is no boolean differs: a modern
// "enabled" of "yes" turns the rule off, a legacy "disabled" of "yes" leaves it on.
bool enabled(const StoredRule& stored) {
    const Json& rule = stored.body;
    if (stored.shape == RuleShape::Modern) {
        auto it = rule.find("enabled");
        return it == rule.end() || (it->is_boolean() && it->get<bool>());
    }
    auto it = rule.find("disabled");
    return it == rule.end() || !it->is_boolean() || !it->get<bool>();
}

// Case-sensitive search for parts of the field; an empty keyword list gives false, so callers
// decide what no keywords mean.
bool containsAny(std::string_view field, const std::vector<std::string>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& k) { return field.find(k) != std::string_view::npos; });
}

Json nestedObject(const Json& rule, const char* key) {
    auto it = rule.find(key);
    return it == rule.end() ? Json::object() : objectOf(*it);
}

// std::isspace is undefined for negative values, which a plain char can hold for bytes above 127.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

Json objectOf(const Json& value) {
    if (value.is_object()) return value;
    if (!value.is_string()) return Json::object();
    // With exceptions off, bad JSON gives a discarded value, which is no object and ends as {}
    // below, just like valid JSON that is an array or a number.
    Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// A quote opens a phrase only where a keyword starts: `door "front gate"` gives `door` and `front
// gate`, but `a"b c"` gives `a"b` and `c"`.
std::vector<std::string> splitKeywords(std::string_view value) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < value.size()) {
        if (isSpace(value[i])) {
            ++i;
        } else if (value[i] == '"') {
            std::size_t close = value.find('"', i + 1);
            // An unclosed quote takes the rest of the text as its phrase.
            if (close == std::string_view::npos) close = value.size();
            // An empty pair of quotes adds no keyword.
            if (close > i + 1) out.emplace_back(value.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < value.size() && !isSpace(value[end])) ++end;
            out.emplace_back(value.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

bool legacyConditionMatches(const Json& condition, const EventTexts& event) {
    Json object = objectOf(condition);
    auto accepts = [&](const char* key, const std::string& field) {
        std::string wanted = textOf(object, key);
        return wanted.empty() || field.find(wanted) != std::string::npos;
    };
    return accepts("caption", event.caption) && accepts("description", event.description) &&
           accepts("resourceName", event.source);
}

bool modernTextCheckMatches(const Json& check, std::string_view field) {
    // A filter the rule does not have arrives here as null and accepts the field.
    if (!check.is_object()) return true;
    auto keywords = splitKeywords(textOf(check, "value"));
    std::string type = textOf(check, "checkType");
    if (type.empty() || type == "containsKeywords") return keywords.empty() || containsAny(field, keywords);
    // Without keywords containsAny is false, so this accepts the field too.
    if (type == "doesNotContainKeywords") return !containsAny(field, keywords);
    // Any other type, "inList" included, rejects the field.
    return type == "notInList";
}

std::vector<const StoredRule*> rulesForGenericEvent(const RuleStore& rules, const EventTexts& event) {
    std::vector<const StoredRule*> out;
    for (const auto& rule : rules.all()) {
        const Json& body = rule.body;
        if (!enabled(rule)) continue;
        bool fires = false;
        if (rule.shape == RuleShape::Modern) {
            auto it = body.find("event");
            if (it == body.end() || !it->is_object() || textOf(*it, "type") != "generic") continue;
            const Json& e = *it;
            // Gives null for a missing filter, since at() would throw on it.
            auto check = [&](const char* key) { return e.contains(key) ? e.at(key) : Json(); };
            fires = modernTextCheckMatches(check("caption"), event.caption) &&
                    modernTextCheckMatches(check("description"), event.description) &&
                    modernTextCheckMatches(check("source"), event.source);
        } else {
            fires = textOf(body, "eventType") == "userDefinedEvent" &&
                    legacyConditionMatches(nestedObject(body, "eventCondition"), event);
        }
        if (fires) out.push_back(&rule);
    }
    return out;
}

std::vector<const StoredRule*> rulesForSoftTrigger(const RuleStore& rules, std::string_view name) {
    std::vector<const StoredRule*> out;
    for (const auto& rule : rules.all()) {
        const Json& body = rule.body;
        if (!enabled(rule)) continue;
        bool fires = false;
        if (rule.shape == RuleShape::Modern) {
            auto it = body.find("event");
            // The button name must be equal as a whole, letter case included, unlike the
            // part-of-text search for generic events.
            fires = it != body.end() && textOf(*it, "type") == "softTrigger" && textOf(*it, "triggerName") == name;
        } else {
            fires = textOf(body, "eventType") == "softwareTriggerEvent" &&
                    textOf(nestedObject(body, "eventCondition"), "caption") == name;
        }
        if (fires) out.push_back(&rule);
    }
    return out;
}

std::string textOf(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace vyrn::vms_sim
