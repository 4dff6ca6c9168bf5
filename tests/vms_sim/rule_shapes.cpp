#include "vms_sim/rule_shapes.hpp"

#include "platform/crypto.hpp"
#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

namespace {

// Field order of an ec2 event rule as the server writes it.
Json legacyDefaults() {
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

}  // namespace

platform::Result<std::string> ruleIdFor(const Json& body) {
    auto it = body.find("id");
    if (it == body.end() || (it->is_string() && it->get<std::string>().empty())) {
        auto fresh = platform::uuidV4();
        if (!fresh) return platform::Error("failed to make a rule ID", fresh.error());
        return *fresh;
    }
    std::string id = it->is_string() ? canonicalId(it->get<std::string>()) : std::string();
    if (!isUuid(id)) return platform::Error("invalid rule ID: " + it->dump());
    return id;
}

Json savedLegacyRule(const Json* base, const Json& body, std::string_view canonicalId) {
    Json out = base ? *base : legacyDefaults();
    for (const auto& [key, value] : body.items()) {
        if ((key == "eventCondition" || key == "actionParams") && value.is_object()) {
            out[key] = value.dump();
        } else {
            out[key] = value;
        }
    }
    out["id"] = "{" + std::string(canonicalId) + "}";
    return out;
}

Json createdModernRule(const Json& body, std::string_view canonicalId) {
    // A rule is enabled unless the body says otherwise, as rules made in the client are.
    Json out{{"id", std::string(canonicalId)}, {"event", Json::object()},
             {"action", Json::object()},       {"enabled", true},
             {"schedule", Json::array()},      {"comment", ""}};
    for (const auto& [key, value] : body.items()) out[key] = value;
    out["id"] = std::string(canonicalId);
    return out;
}

Json patchedModernRule(const Json& stored, const Json& patch) {
    Json out = stored;
    out.merge_patch(patch);
    out["id"] = stored.at("id");
    return out;
}

}  // namespace vyrn::vms_sim
