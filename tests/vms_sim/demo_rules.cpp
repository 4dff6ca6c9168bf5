#include "vms_sim/demo_rules.hpp"

#include <string>

#include "vms_sim/rule_shapes.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim {

namespace {

// Fixed IDs so a demo site looks the same on every start.
struct DemoRule {
    const char* id;
    const char* comment;
    bool enabled;
};
constexpr DemoRule kMotionBookmark{"6f1c2a8e-3b4d-4e5f-9a01-000000000001", "Bookmark motion on all cameras", true};
constexpr DemoRule kServerFailureMail{"6f1c2a8e-3b4d-4e5f-9a01-000000000002", "Mail the operators when a server fails",
                                      true};
constexpr DemoRule kDoorPopup{"6f1c2a8e-3b4d-4e5f-9a01-000000000003", "Door opened: notify the administrators", true};
constexpr DemoRule kNightRecording{"6f1c2a8e-3b4d-4e5f-9a01-000000000004", "Night: record on motion", false};

const std::string kAdminsBraced = "{00000000-0000-0000-0000-100000000000}";

Json legacyRule(const DemoRule& rule, const char* eventType, Json condition, const char* actionType, Json params) {
    Json body{{"eventType", eventType},  {"eventCondition", std::move(condition)}, {"eventState", "Undefined"},
              {"actionType", actionType}, {"actionParams", std::move(params)},      {"disabled", !rule.enabled},
              {"comment", rule.comment}};
    return savedLegacyRule(nullptr, body, rule.id);
}

void seedLegacy(RuleStore& rules) {
    Json baseCondition{{"eventTimestampUsec", "0"}, {"eventType", "undefinedEvent"},
                       {"metadata", {{"allUsers", false}}}, {"reasonCode", "none"}};
    Json door = baseCondition;
    door["caption"] = "door";
    door["resourceName"] = "entrance";

    rules.put(kMotionBookmark.id,
              legacyRule(kMotionBookmark, "cameraMotionEvent", baseCondition, "bookmarkAction",
                         {{"durationMs", 5000}, {"recordAfter", 0}, {"recordBeforeMs", 1000}, {"useSource", true}}));
    rules.put(kServerFailureMail.id,
              legacyRule(kServerFailureMail, "serverFailureEvent", baseCondition, "sendMailAction",
                         {{"emailAddress", "operators@example.com"}, {"additionalResources", {kAdminsBraced}}}));
    rules.put(kDoorPopup.id, legacyRule(kDoorPopup, "userDefinedEvent", door, "showPopupAction",
                                        {{"additionalResources", {kAdminsBraced}}, {"needConfirmation", false}}));
    rules.put(kNightRecording.id,
              legacyRule(kNightRecording, "cameraMotionEvent", baseCondition, "cameraRecordingAction",
                         {{"durationMs", 30000}, {"fps", 10}, {"streamQuality", "highest"}, {"useSource", true}}));
}

Json modernRule(const DemoRule& rule, Json event, Json action) {
    return createdModernRule({{"event", std::move(event)}, {"action", std::move(action)}, {"enabled", rule.enabled},
                              {"comment", rule.comment}},
                             rule.id);
}

void seedModern(RuleStore& rules) {
    const Json admins{{"acceptAll", false}, {"ids", {"00000000-0000-0000-0000-100000000000"}}};
    const Json allDevices{{"acceptAll", true}, {"ids", Json::array()}};
    rules.put(kMotionBookmark.id,
              modernRule(kMotionBookmark, {{"type", "motion"}, {"devices", allDevices}, {"state", "started"}},
                         {{"type", "bookmark"}, {"devices", {{"ids", Json::array()}, {"useSource", true}}},
                          {"durationS", 5}, {"recordBeforeS", 1}, {"recordAfterS", 0}}));
    rules.put(kServerFailureMail.id,
              modernRule(kServerFailureMail, {{"type", "serverFailure"}},
                         {{"type", "sendEmail"}, {"emails", "operators@example.com"}, {"users", admins}}));
    rules.put(kDoorPopup.id,
              modernRule(kDoorPopup,
                         {{"type", "generic"},
                          {"state", "instant"},
                          {"source", {{"checkType", "containsKeywords"}, {"value", "entrance"}}},
                          {"caption", {{"checkType", "containsKeywords"}, {"value", "door"}}},
                          {"description", {{"checkType", "containsKeywords"}, {"value", ""}}}},
                         {{"type", "desktopNotification"}, {"acknowledge", false}, {"users", admins}}));
    rules.put(kNightRecording.id,
              modernRule(kNightRecording, {{"type", "motion"}, {"devices", allDevices}, {"state", "started"}},
                         {{"type", "deviceRecording"}, {"devices", {{"ids", Json::array()}, {"useSource", true}}},
                          {"fps", 10}, {"quality", "high"}}));
}

}  // namespace

void seedDemoRules(SimState& state) {
    if (state.version.modernApi()) {
        seedModern(state.rules);
    } else {
        seedLegacy(state.rules);
    }
}

}  // namespace vyrn::vms_sim
