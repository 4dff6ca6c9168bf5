#include "vms_sim/rule_contract.hpp"

#include <algorithm>

namespace vyrn::vms_sim {

namespace {

// The declarations below are documented, with their sources, in the shared VMS API notes
// (vms-api-notes.md, "Fields each type declares"); change both together. Most come from the
// vendor's published REST v4 API description; the types marked "as the demo site writes them"
// are not described there and declare the fields the simulator's demo site gives them.
const std::vector<TypeDeclaration> kEventTypes = {
    {"generic", {"state", "source", "caption", "description", "omitLogging"}, {}},
    {"softTrigger", {"triggerId", "triggerName", "triggerIcon", "devices", "users"}, {}},
    {"motion", {"devices", "state"}, {}},
    {"cameraInput", {"devices", "inputPortId", "state"}, {}},
    // As the demo site writes them.
    {"deviceDisconnected", {"devices"}, {}},
    {"deviceIpConflict", {"devices"}, {}},
    {"networkIssue", {"devices"}, {}},
    {"storageIssue", {}, {}},
    {"serverFailure", {}, {}},
    {"serverConflict", {}, {}},
    {"serverStarted", {}, {}},
    {"licenseIssue", {}, {}},
};

const std::vector<TypeDeclaration> kActionTypes = {
    {"http", {"url", "method", "content", "contentType", "headers", "auth", "intervalS"}, {"url", "content", "auth"}},
    {"siteHttp", {"endpoint", "method", "content", "intervalS"}, {"endpoint", "content"}},
    {"desktopNotification", {"users", "acknowledge", "intervalS"}, {}},
    {"bookmark", {"devices", "durationS", "recordBeforeS", "recordAfterS", "tags"}, {"devices"}},
    {"deviceRecording",
     {"devices", "durationS", "fps", "quality", "recordBeforeS", "recordAfterS", "intervalS"},
     {"devices"}},
    {"deviceOutput", {"devices", "durationS", "outputPortId"}, {"devices", "outputPortId"}},
    {"pushNotification", {"caption", "description", "users", "intervalS"}, {}},
    {"sendEmail", {"emails", "users", "intervalS"}, {}},
    {"textOverlay", {"devices", "durationS", "text"}, {"devices"}},
    {"writeToLog", {"intervalS"}, {}},
    {"panicRecording", {"durationS", "intervalS"}, {}},
    // As the demo site writes them.
    {"playSound", {"sound", "users", "devices"}, {}},
    {"ptzPreset", {"devices", "presetId"}, {}},
    {"showOnAlarmLayout", {"devices", "users"}, {}},
};

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// One part of a rule: `part` is "event" or "action"; `sent` what the request holds for it,
// `merged` the part as it will be stored.
std::optional<std::string> partRefusal(std::string_view part, const std::vector<TypeDeclaration>& types,
                                       const Json& sent, const Json& merged) {
    if (!sent.is_object()) return "Invalid value of field " + inQuotes(part) + ": an object is expected";
    auto type = merged.find("type");
    if (type == merged.end() || type->is_null()) return "Missing required field " + inQuotes("type");
    const std::string name = type->is_string() ? type->get<std::string>() : type->dump();
    auto declaration = std::find_if(types.begin(), types.end(), [&](const auto& d) { return d.type == name; });
    if (declaration == types.end()) return "Unknown " + std::string(part) + " type " + inQuotes(name);
    for (const auto& [key, value] : sent.items()) {
        if (key != "type" && !contains(declaration->fields, key)) return "Unexpected field " + inQuotes(key);
    }
    for (std::string_view field : declaration->required) {
        auto it = merged.find(std::string(field));
        if (it == merged.end() || it->is_null()) return "Missing required field " + inQuotes(field);
    }
    return std::nullopt;
}

}  // namespace

const std::vector<TypeDeclaration>& eventTypeDeclarations() { return kEventTypes; }
const std::vector<TypeDeclaration>& actionTypeDeclarations() { return kActionTypes; }

std::optional<std::string> ruleRefusal(const Json& sent, const Json* stored) {
    const std::pair<std::string_view, const std::vector<TypeDeclaration>*> parts[] = {{"event", &kEventTypes},
                                                                                      {"action", &kActionTypes}};
    for (const auto& [part, types] : parts) {
        const std::string key(part);
        auto it = sent.find(key);
        if (it == sent.end()) {
            if (stored) continue;  // a patch that leaves this part as it is
            return "Missing required field " + inQuotes(part);
        }
        Json merged = *it;
        if (stored && it->is_object() && stored->contains(key) && stored->at(key).is_object()) {
            merged = stored->at(key);
            merged.merge_patch(*it);
        }
        if (auto refusal = partRefusal(part, *types, *it, merged)) return refusal;
    }
    return std::nullopt;
}

}  // namespace vyrn::vms_sim
