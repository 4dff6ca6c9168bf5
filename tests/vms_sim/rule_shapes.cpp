/*
 * Converts event rules between the legacy ec2 shape and the rules-engine shape, and builds new or
 * changed rules in each. Listing goes through legacyShaped and modernShaped, which return the
 * stored body as it is when its shape already fits and otherwise build a converted object, leaving
 * the stored rule untouched. A conversion reads its source through lookups that turn missing or
 * mistyped members into empty values, builds event, action and schedule separately, and ends in
 * createdModernRule or savedLegacyRule, which add defaults and set the ID. The type and text
 * tables serve both directions, so a changed row affects both.
 */
#include "vms_sim/rule_shapes.hpp"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <span>

#include "platform/crypto.hpp"
#include "platform/text.hpp"
#include "vms_sim/ids.hpp"
#include "vms_sim/rule_matching.hpp"

namespace vyrn::vms_sim {

namespace {

// Field order of an ec2 event rule as the server writes it.
Json legacyDefaults() {
    // The JSON type keeps insertion order, so the order of this list is the order of the stored
    // fields. The empty "id" is only a placeholder that holds the first position until
    // savedLegacyRule fills it in.
    return Json{{"id", ""},
                {"eventType", "undefinedEvent"},
                {"eventResourceIds", Json::array()},
                {"eventCondition", ""},
                {"eventState", "Undefined"},
                {"actionType", "undefinedAction"},
                {"actionResourceIds", Json::array()},
                {"actionParams", ""},
                {"aggregationPeriod", 0},
                {"disabled", false},
                {"comment", ""},
                {"schedule", ""},
                {"system", false}};
}

// ---- Conversion between the two shapes ------------------------------------------------------

struct TypePair {
    std::string_view legacy;
    std::string_view modern;
};

// Searched from either column, first match wins. A name must therefore stay unique within its
// column, or one direction would map to the wrong counterpart.
constexpr TypePair kEventTypes[] = {
    {"cameraMotionEvent", "motion"},
    {"cameraInputEvent", "cameraInput"},
    {"cameraDisconnectEvent", "deviceDisconnected"},
    {"storageFailureEvent", "storageIssue"},
    {"networkIssueEvent", "networkIssue"},
    {"cameraIpConflictEvent", "deviceIpConflict"},
    {"serverFailureEvent", "serverFailure"},
    {"serverConflictEvent", "serverConflict"},
    {"serverStartEvent", "serverStarted"},
    {"licenseIssueEvent", "licenseIssue"},
    {"analyticsSdkEvent", "analytics"},
    {"pluginDiagnosticEvent", "integrationDiagnostic"},
    {"userDefinedEvent", "generic"},
    {"softwareTriggerEvent", "softTrigger"},
};

constexpr TypePair kActionTypes[] = {
    {"bookmarkAction", "bookmark"},
    {"cameraRecordingAction", "deviceRecording"},
    {"showPopupAction", "desktopNotification"},
    {"sendMailAction", "sendEmail"},
    {"cameraOutputAction", "deviceOutput"},
    {"panicRecordingAction", "panicRecording"},
    {"pushNotificationAction", "pushNotification"},
    {"playSoundAction", "playSound"},
    {"sayTextAction", "speak"},
    {"showTextOverlayAction", "textOverlay"},
    {"diagnosticsAction", "writeToLog"},
    {"executePtzPresetAction", "ptzPreset"},
    {"showOnAlarmLayoutAction", "showOnAlarmLayout"},
    {"execHttpRequestAction", "http"},
};

// A type without a row is returned unchanged, so an action already named "siteHttp" keeps that
// name and still finds its rows in kActionTexts.
std::string modernType(std::span<const TypePair> pairs, std::string_view legacy) {
    for (const auto& pair : pairs) {
        if (pair.legacy == legacy) return std::string(pair.modern);
    }
    return std::string(legacy);
}

std::string legacyType(std::span<const TypePair> pairs, std::string_view modern) {
    for (const auto& pair : pairs) {
        if (pair.modern == modern) return std::string(pair.legacy);
    }
    return std::string(modern);
}

// Text members of an action: the legacy actionParams key and the rules-engine action key.
struct ParamPair {
    // Selects the rows that apply, in both directions. The legacy key alone would not do: "url" is
    // the address of an "http" action but the sound of a "playSound" action.
    std::string_view modernType;
    std::string_view legacyKey;
    std::string_view modernKey;
};

// "siteHttp" has rows here though kActionTypes has none for it: its type name passes through
// unchanged, and its texts still move between "url" and "endpoint". Only text members belong here,
// since both directions read them with textAt and skip empty ones.
constexpr ParamPair kActionTexts[] = {
    {"http", "url", "url"},
    {"http", "text", "content"},
    {"http", "httpMethod", "method"},
    {"http", "contentType", "contentType"},
    {"siteHttp", "url", "endpoint"},
    {"siteHttp", "text", "content"},
    {"siteHttp", "httpMethod", "method"},
    {"textOverlay", "text", "text"},
    {"pushNotification", "text", "caption"},
    {"sendEmail", "emailAddress", "emails"},
    {"deviceOutput", "relayOutputId", "outputPortId"},
    {"ptzPreset", "presetId", "presetId"},
    {"playSound", "url", "sound"},
};

// Clients differ in the letter case of some keys ("allUsers", "allusers"), so members are
// looked up in any case; a member of the wrong type reads as absent.
const Json* member(const Json& object, std::string_view key) {
    // The exact spelling is tried first, so it wins when an object holds two spellings of one key.
    // The result points into `object` and must not outlive it; with a temporary, use it within the
    // same expression.
    if (!object.is_object()) return nullptr;
    if (auto it = object.find(std::string(key)); it != object.end()) return &*it;
    for (const auto& [name, value] : object.items()) {
        if (platform::equalsIgnoreCase(name, key)) return &value;
    }
    return nullptr;
}

std::string textAt(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// `otherwise` covers both a missing member and one that is not a boolean; the text "true" does not
// count as true.
bool boolAt(const Json& object, std::string_view key, bool otherwise = false) {
    const Json* value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : otherwise;
}

long long intAt(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    // Fractions are accepted and cut off, so 2.9 reads as 2. Callers can't tell a missing number
    // from 0.
    return value && value->is_number() ? value->get<long long>() : 0;
}

Json objectAt(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    // objectOf also accepts JSON text, which is how the legacy shape stores its condition and
    // parameters. The same lookup thus serves nested objects of both shapes.
    return value ? objectOf(*value) : Json::object();
}

// IDs as the legacy API writes them ("{…}") or the rules engine (bare), lower case.
Json idList(const Json* ids, bool braced) {
    // The result is an array even when the input is missing or not an array, so callers can test
    // it with empty(). Entries that are not text are dropped; order and duplicates are kept.
    Json out = Json::array();
    if (!ids || !ids->is_array()) return out;
    for (const auto& id : *ids) {
        if (!id.is_string()) continue;
        std::string bare = canonicalId(id.get<std::string>());
        out.push_back(braced ? "{" + bare + "}" : bare);
    }
    return out;
}

// A legacy filter is one text that must be a part of the field; a rules-engine filter is a list
// of keywords of which one must be, so a text with white space goes over as one quoted phrase.
Json keywordCheck(const std::string& text) {
    // For example, front door becomes "front door" with the quotes inside the value, while door
    // stays bare. Without the quotes either word alone would match, which is wider than the legacy
    // filter.
    bool spaced = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    return Json{{"checkType", "containsKeywords"}, {"value", spaced ? "\"" + text + "\"" : text}};
}

// The reverse; several keywords (or another check type) have no legacy form and stay as written.
std::string legacyFilter(const Json& check) {
    std::string value = textAt(check, "value");
    auto keywords = splitKeywords(value);
    // Taking the single keyword also removes the quotes that keywordCheck added, so a quoted
    // "front door" comes back as the plain phrase. An empty value has no keywords and is returned
    // as it is.
    return keywords.size() == 1 ? keywords.front() : value;
}

constexpr int kHoursPerWeek = 7 * 24;
constexpr int kSecondsPerHour = 3600;

// An hourless legacy schedule has no rules-engine form and comes out as always on, as does one
// that is not 42 hex digits.
Json modernSchedule(const std::string& hex) {
    Json out = Json::array();
    // One hex digit holds four hours, so a week of 168 hours takes 42 digits. The empty list
    // returned here means always on.
    if (hex.size() != kHoursPerWeek / 4) return out;
    std::bitset<kHoursPerWeek> hours;
    for (int i = 0; i < kHoursPerWeek; ++i) {
        char c = platform::asciiLower(hex[i / 4]);
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return out;
        // The highest bit of a digit is its earliest hour. For i = 8 the digit is hex[2] and the
        // shift is 3, so an 8 in that place turns on Monday 08:00 to 09:00.
        hours[i] = ((digit >> (3 - i % 4)) & 1) != 0;
    }
    // A full week is written as the empty list instead of seven whole-day entries.
    if (hours.all()) return out;
    for (int day = 0; day < 7; ++day) {
        for (int hour = 0; hour < 24;) {
            if (!hours[day * 24 + hour]) {
                ++hour;
                continue;
            }
            // Grows the run of hours that are on, but never past midnight, as an entry belongs to
            // one day. Monday 22:00 to Tuesday 02:00 becomes day 1 from 79200 to 86400 and day 2
            // from 0 to 7200.
            int end = hour;
            while (end < 24 && hours[day * 24 + end]) ++end;
            out.push_back(
                {{"dayOfWeek", day + 1}, {"startTime", hour * kSecondsPerHour}, {"endTime", end * kSecondsPerHour}});
            // `end` is the first hour that is off, or 24, so the scan resumes there and no hour is
            // listed twice.
            hour = end;
        }
    }
    return out;
}

// Every hour an entry touches is on: the legacy schedule has whole hours only.
std::string legacySchedule(const Json* entries) {
    if (!entries || !entries->is_array() || entries->empty()) return "";
    std::bitset<kHoursPerWeek> hours;
    for (const auto& entry : *entries) {
        long long day = intAt(entry, "dayOfWeek");
        long long start = intAt(entry, "startTime");
        long long end = intAt(entry, "endTime");
        // Days count from 1. Any other value would give a bit index outside the week, for which
        // bitset::set throws.
        if (day < 1 || day > 7) continue;
        // The start is rounded down and the end up to whole hours. An entry from 30600 to 34200
        // (08:30 to 09:30) sets hours 8 and 9, because 9 * 3600 = 32400 is still below the end.
        // The limits 0 and 24 keep a negative start or a late end inside the day.
        for (long long hour = std::max(0LL, start / kSecondsPerHour); hour < 24 && hour * kSecondsPerHour < end;
             ++hour) {
            hours.set(static_cast<std::size_t>((day - 1) * 24 + hour));
        }
    }
    std::string hex;
    for (int i = 0; i < kHoursPerWeek; i += 4) {
        // The inverse of the bit order in modernSchedule: the first of the four hours weighs 8.
        // With only hours 8 and 9 of Monday on, the third digit is 8 + 4 = 12, written "c".
        int digit = hours[i] * 8 + hours[i + 1] * 4 + hours[i + 2] * 2 + hours[i + 3];
        hex.push_back("0123456789abcdef"[digit]);
    }
    return hex;
}

// `condition` is the already parsed eventCondition of `legacy`. Type, devices and state come from
// the rule itself, the filters and trigger details from the condition.
Json modernEvent(const Json& legacy, const Json& condition) {
    std::string type = modernType(kEventTypes, textAt(legacy, "eventType"));
    Json event{{"type", type}};
    if (type == "generic") {
        event["source"] = keywordCheck(textAt(condition, "resourceName"));
        event["caption"] = keywordCheck(textAt(condition, "caption"));
        event["description"] = keywordCheck(textAt(condition, "description"));
        event["omitLogging"] = boolAt(condition, "omitDbLogging");
    } else {
        Json devices = idList(member(legacy, "eventResourceIds"), false);
        // An empty legacy device list stands for every device, which the rules engine states
        // explicitly with acceptAll.
        event["devices"] = {{"acceptAll", devices.empty()}, {"ids", devices}};
    }
    if (type == "softTrigger") {
        Json metadata = objectAt(condition, "metadata");
        // The legacy condition reuses general fields for a soft trigger: "description" holds the
        // icon and "caption" the button name. legacyCondition has to mirror this assignment.
        event["triggerIcon"] = textAt(condition, "description");
        event["triggerId"] = textAt(condition, "inputPortId");
        event["triggerName"] = textAt(condition, "caption");
        event["users"] = {{"acceptAll", boolAt(metadata, "allUsers")},
                          {"ids", idList(member(metadata, "instigators"), false)}};
    }
    if (type == "cameraInput") event["inputPortId"] = textAt(condition, "inputPortId");
    // "Undefined" or a missing state leaves "state" out of the event; legacyFromModern turns that
    // absence back into "Undefined".
    std::string state = textAt(legacy, "eventState");
    if (state == "Active") event["state"] = "started";
    if (state == "Inactive") event["state"] = "stopped";
    return event;
}

Json modernAction(const Json& legacy, const Json& params) {
    std::string type = modernType(kActionTypes, textAt(legacy, "actionType"));
    Json action{{"type", type}};
    for (const auto& pair : kActionTexts) {
        if (pair.modernType != type) continue;
        // Empty texts are left out, so the action holds only members that carry a value.
        if (std::string value = textAt(params, pair.legacyKey); !value.empty()) action[pair.modernKey] = value;
    }
    if (type == "http" && !textAt(params, "authType").empty()) {
        action["auth"] = {{"authType", textAt(params, "authType")}};
    }
    Json devices = idList(member(legacy, "actionResourceIds"), false);
    // An action may run on the device that raised the event without naming any, so useSource alone
    // is enough to write "devices".
    if (!devices.empty() || boolAt(params, "useSource")) {
        action["devices"] = {{"ids", devices}, {"useSource", boolAt(params, "useSource")}};
    }
    Json users = idList(member(params, "additionalResources"), false);
    if (!users.empty() || boolAt(params, "allUsers")) {
        action["users"] = {{"acceptAll", boolAt(params, "allUsers")}, {"ids", users}};
    }
    // Whole seconds only: 5000 becomes 5 and 1500 becomes 1. A missing or zero duration writes no
    // member. The interval below is copied without scaling.
    if (long long ms = intAt(params, "durationMs"); ms > 0) action["durationS"] = ms / 1000;
    action["intervalS"] = intAt(legacy, "aggregationPeriod");
    return action;
}

// The condition and parameters ec2 writes for any rule, before this rule's own fields.
Json legacyCondition(const Json& event) {
    // The "eventType" in here stays "undefinedEvent" for every rule; the real type goes into the
    // rule's own "eventType" in legacyFromModern.
    Json condition{{"eventTimestampUsec", "0"},
                   {"eventType", "undefinedEvent"},
                   {"metadata", {{"allUsers", false}}},
                   {"reasonCode", "none"},
                   {"resourceName", ""}};
    std::string type = textAt(event, "type");
    if (type == "generic") {
        condition["caption"] = legacyFilter(objectAt(event, "caption"));
        condition["description"] = legacyFilter(objectAt(event, "description"));
        condition["resourceName"] = legacyFilter(objectAt(event, "source"));
        if (boolAt(event, "omitLogging")) condition["omitDbLogging"] = true;
    }
    if (type == "softTrigger") {
        Json users = objectAt(event, "users");
        condition["caption"] = textAt(event, "triggerName");
        condition["description"] = textAt(event, "triggerIcon");
        condition["inputPortId"] = textAt(event, "triggerId");
        // Replaces the default metadata as a whole, so "allUsers" has to be written again next to
        // the instigators.
        condition["metadata"] = {{"allUsers", boolAt(users, "acceptAll")},
                                 {"instigators", idList(member(users, "ids"), true)}};
    }
    if (type == "cameraInput") condition["inputPortId"] = textAt(event, "inputPortId");
    return condition;
}

Json legacyParams(const Json& action) {
    // Starts from the defaults, and a text, auth type or duration overwrites them only when the
    // action has one. An action without "durationS" therefore lists 5000 ms, and one with 30 lists
    // 30000.
    Json params = legacyActionParamDefaults();
    std::string type = textAt(action, "type");
    for (const auto& pair : kActionTexts) {
        if (pair.modernType != type) continue;
        if (std::string value = textAt(action, pair.modernKey); !value.empty()) params[pair.legacyKey] = value;
    }
    if (std::string authType = textAt(objectAt(action, "auth"), "authType"); !authType.empty()) {
        params["authType"] = authType;
    }
    Json users = objectAt(action, "users");
    params["allUsers"] = boolAt(users, "acceptAll");
    if (Json ids = idList(member(users, "ids"), true); !ids.empty()) params["additionalResources"] = ids;
    params["useSource"] = boolAt(objectAt(action, "devices"), "useSource");
    if (long long seconds = intAt(action, "durationS"); seconds > 0) params["durationMs"] = seconds * 1000;
    return params;
}

}  // namespace

platform::Result<std::string> ruleIdFor(const Json& body) {
    auto it = body.find("id");
    // Only a missing or empty "id" gets a fresh UUID.
    if (it == body.end() || (it->is_string() && it->get<std::string>().empty())) {
        auto fresh = platform::uuidV4();
        if (!fresh) return platform::Error("failed to make a rule ID", fresh.error());
        return *fresh;
    }
    // An "id" that is not text, such as a number or null, becomes empty here so that it ends in
    // the error below and not in a fresh ID.
    std::string id = it->is_string() ? canonicalId(it->get<std::string>()) : std::string();
    if (!isUuid(id)) return platform::Error("invalid rule ID: " + it->dump());
    return id;
}

Json savedLegacyRule(const Json* base, const Json& body, std::string_view canonicalId) {
    Json out = base ? *base : legacyDefaults();
    for (const auto& [key, value] : body.items()) {
        // An object is turned into text here, so callers may pass either form; legacyFromModern
        // relies on this for the condition and parameters it builds. Keys already in `out` keep
        // their position, and new ones are appended.
        if ((key == "eventCondition" || key == "actionParams") && value.is_object()) {
            out[key] = value.dump();
        } else {
            out[key] = value;
        }
    }
    // Set after the loop, since the body may carry its own "id" in another spelling.
    out["id"] = "{" + std::string(canonicalId) + "}";
    return out;
}

Json createdModernRule(const Json& body, std::string_view canonicalId) {
    // A rule is enabled unless the body says otherwise, as rules made in the client are.
    Json out{{"id", std::string(canonicalId)}, {"event", Json::object()},
             {"action", Json::object()},       {"enabled", true},
             {"schedule", Json::array()},      {"comment", ""}};
    // Members of the body replace the defaults whole, without merging: an "event" in the body is
    // stored exactly as sent. The ID is set afterwards so that the body can't override it.
    for (const auto& [key, value] : body.items()) out[key] = value;
    out["id"] = std::string(canonicalId);
    return out;
}

Json patchedModernRule(const Json& stored, const Json& patch) {
    Json out = stored;
    // `patch` must be an object, because a merge patch of any other kind replaces the whole rule.
    // The stored rule must have an "id", or at() throws; restoring it last also undoes a patch
    // that sets it to null.
    out.merge_patch(patch);
    out["id"] = stored.at("id");
    return out;
}

Json modernFromLegacy(const Json& legacy, std::string_view canonicalId) {
    Json condition = objectAt(legacy, "eventCondition");
    Json params = objectAt(legacy, "actionParams");
    // "disabled" is inverted into "enabled", and a rule without it counts as enabled. A missing
    // schedule reads as empty text and so becomes always on.
    Json body{{"event", modernEvent(legacy, condition)},
              {"action", modernAction(legacy, params)},
              {"enabled", !boolAt(legacy, "disabled")},
              {"schedule", modernSchedule(textAt(legacy, "schedule"))},
              {"comment", textAt(legacy, "comment")}};
    return createdModernRule(body, canonicalId);
}

Json legacyFromModern(const Json& modern, std::string_view canonicalId) {
    Json event = objectAt(modern, "event");
    Json action = objectAt(modern, "action");
    std::string state = textAt(event, "state");
    Json body{{"eventType", legacyType(kEventTypes, textAt(event, "type"))},
              {"eventResourceIds", idList(member(objectAt(event, "devices"), "ids"), true)},
              {"eventCondition", legacyCondition(event)},
              {"eventState", state == "started"   ? "Active"
                             : state == "stopped" ? "Inactive"
                                                  : "Undefined"},
              {"actionType", legacyType(kActionTypes, textAt(action, "type"))},
              {"actionResourceIds", idList(member(objectAt(action, "devices"), "ids"), true)},
              {"actionParams", legacyParams(action)},
              {"aggregationPeriod", intAt(action, "intervalS")},
              {"disabled", !boolAt(modern, "enabled", true)},
              {"comment", textAt(modern, "comment")},
              {"schedule", legacySchedule(member(modern, "schedule"))}};
    // With no base rule, the fields not built above, such as "system", come from legacyDefaults.
    return savedLegacyRule(nullptr, body, canonicalId);
}

Json legacyShaped(const StoredRule& rule) {
    return rule.shape == RuleShape::Legacy ? rule.body : legacyFromModern(rule.body, rule.id);
}

Json modernShaped(const StoredRule& rule) {
    return rule.shape == RuleShape::Modern ? rule.body : modernFromLegacy(rule.body, rule.id);
}

Json legacyActionParamDefaults() {
    // legacyParams builds on these values, so a change here also shows in each rules-engine rule
    // listed through the legacy API.
    return Json{{"allUsers", false},
                {"authType", "authBasicAndDigest"},
                {"durationMs", 5000},
                {"forced", true},
                {"fps", 10},
                {"needConfirmation", false},
                {"playToClient", true},
                {"recordAfter", 0},
                {"recordBeforeMs", 1000},
                {"streamQuality", "highest"},
                {"useSource", false}};
}

}  // namespace vyrn::vms_sim
