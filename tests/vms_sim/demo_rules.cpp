/*
 * Writes the rules of demoSiteRules() into the simulator's rule store, in one of two JSON shapes.
 * seedDemoRules asks the version once which shape applies; legacyRule or modernRule then builds
 * the body from an event half and an action half and passes it through the shared helpers of
 * rule_shapes. Both finish by putting the ID back as the site spelled it. A new event or action
 * kind needs an entry on both sides: the legacy type name, with its condition or parameters, and
 * the modern object.
 */
#include "vms_sim/demo_rules.hpp"

#include <string>

#include "vms_sim/demo_site.hpp"
#include "vms_sim/ids.hpp"
#include "vms_sim/rule_shapes.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim {

namespace {

using E = DemoEventKind;
using A = DemoActionKind;

// canonicalId comes first so that the braces go around one uniform spelling, whether the site
// wrote the ID bare, in braces or in capitals.
std::string braced(const std::string& id) { return "{" + canonicalId(id) + "}"; }

// Starts from an explicit array because a default Json is null, and an empty ID list has to come
// out as [].
Json bracedList(const std::vector<std::string>& ids) {
    Json out = Json::array();
    for (const auto& id : ids) out.push_back(braced(id));
    return out;
}

// There is no default case, which lets a compiler warn when a new kind has no name here. The
// return after the switch serves only values outside the enum.
const char* legacyEventType(E kind) {
    switch (kind) {
        case E::Motion: return "cameraMotionEvent";
        case E::Input: return "cameraInputEvent";
        case E::Disconnect: return "cameraDisconnectEvent";
        case E::StorageIssue: return "storageFailureEvent";
        case E::NetworkIssue: return "networkIssueEvent";
        case E::IpConflict: return "cameraIpConflictEvent";
        case E::ServerFailure: return "serverFailureEvent";
        case E::ServerConflict: return "serverConflictEvent";
        case E::ServerStarted: return "serverStartEvent";
        case E::LicenseIssue: return "licenseIssueEvent";
        case E::Generic: return "userDefinedEvent";
        case E::SoftTrigger: return "softwareTriggerEvent";
    }
    return "undefinedEvent";
}

// Only the name is chosen here; what the action works with is filled in by legacyParams, whose
// switch must cover the same kind if it needs more than a duration.
const char* legacyActionType(A kind) {
    switch (kind) {
        case A::Bookmark: return "bookmarkAction";
        case A::Record: return "cameraRecordingAction";
        case A::Notify: return "showPopupAction";
        case A::Mail: return "sendMailAction";
        case A::Output: return "cameraOutputAction";
        case A::Panic: return "panicRecordingAction";
        case A::Push: return "pushNotificationAction";
        case A::Sound: return "playSoundAction";
        case A::Overlay: return "showTextOverlayAction";
        case A::Log: return "diagnosticsAction";
        case A::Ptz: return "executePtzPresetAction";
        case A::AlarmLayout: return "showOnAlarmLayoutAction";
        case A::Http: return "execHttpRequestAction";
    }
    return "undefinedAction";
}

// The condition ec2 writes for every event type, with the fields this one filters on.
Json legacyCondition(const DemoEvent& e) {
    // The "eventType" inside the condition stays "undefinedEvent" for all kinds; the real type
    // stands one level up, in the rule that legacyRule builds.
    Json c{{"eventTimestampUsec", "0"},
           {"eventType", "undefinedEvent"},
           {"metadata", {{"allUsers", false}}},
           {"reasonCode", "none"},
           {"resourceName", ""}};
    if (e.kind == E::Input) c["inputPortId"] = e.port;
    if (e.kind == E::Generic) {
        c["caption"] = e.caption;
        c["description"] = e.description;
        c["resourceName"] = e.source;
    }
    // A soft trigger reuses general fields: the icon travels as "description" and the trigger ID
    // as "inputPortId". The "Lockdown" rule thus has the description "_lock_locked".
    if (e.kind == E::SoftTrigger) {
        c["caption"] = e.caption;
        c["description"] = e.icon;
        c["inputPortId"] = e.triggerId;
        // Added beside "allUsers": false, so the metadata names the two groups instead of
        // admitting everybody.
        c["metadata"]["instigators"] = bracedList({kDemoAdministrators, kDemoPowerUsers});
    }
    return c;
}

// Starts from the full set of defaults and overwrites only what the action uses, so the parameters
// keep the same keys for each kind.
Json legacyParams(const DemoAction& a) {
    Json p = legacyActionParamDefaults();
    // The site gives seconds and this shape takes milliseconds: 30 becomes 30000.
    p["durationMs"] = a.seconds * 1000;
    // An action without cameras of its own works on the camera that raised the event. "Gate:
    // record on motion" names none and gets true; "Gate barrier input" names the gate and gets
    // false.
    p["useSource"] = a.cameras.empty();
    switch (a.kind) {
        case A::Notify:
        case A::Push:
        case A::AlarmLayout: p["additionalResources"] = bracedList({kDemoAdministrators}); break;
        case A::Mail:
            p["emailAddress"] = a.text;
            p["additionalResources"] = bracedList({kDemoAdministrators});
            break;
        case A::Output: p["relayOutputId"] = a.text; break;
        case A::Sound: p["url"] = a.text; break;
        case A::Overlay: p["text"] = a.text; break;
        case A::Ptz: p["presetId"] = a.text; break;
        case A::Http:
            p["url"] = a.text;
            // The names in braces are placeholders and are stored as they stand; nothing is filled
            // in here.
            p["text"] = "{\"camera\":\"{event.source}\",\"what\":\"{event.caption}\"}";
            p["httpMethod"] = "POST";
            p["contentType"] = "application/json";
            break;
        // Bookmark, Record, Panic and Log need nothing beyond the duration and the source flag set
        // above.
        default: break;
    }
    // Set after the switch because Push shares its case with Notify and AlarmLayout, whose text is
    // not passed on.
    if (a.kind == A::Push) p["text"] = a.text;
    return p;
}

// Joins both halves into one body. "disabled" is the inverse of the site's enabled flag, and only
// mail has an aggregation period: 600, the same figure modernAction gives it as "intervalS".
Json legacyRule(const DemoRule& rule) {
    Json body{{"eventType", legacyEventType(rule.event.kind)},
              {"eventResourceIds", bracedList(rule.event.cameras)},
              {"eventCondition", legacyCondition(rule.event)},
              {"eventState", "Undefined"},
              {"actionType", legacyActionType(rule.action.kind)},
              {"actionResourceIds", bracedList(rule.action.cameras)},
              {"actionParams", legacyParams(rule.action)},
              {"aggregationPeriod", rule.action.kind == A::Mail ? 600 : 0},
              {"disabled", !rule.enabled},
              {"comment", rule.comment}};
    // Built under the canonical ID, then relabelled: "6F1C...0006" is listed as "{6F1C...0006}"
    // with its capitals kept, and an ID already in braces stays as it is. front() requires the ID
    // not to be empty.
    Json out = savedLegacyRule(nullptr, body, canonicalId(rule.id));
    // ec2 lists IDs in braces; some of this site's are in capitals, as some tools write them.
    out["id"] = rule.id.front() == '{' ? rule.id : "{" + rule.id + "}";
    return out;
}

// For an event, an empty list means any device, hence "acceptAll".
Json devices(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const auto& id : ids) list.push_back(canonicalId(id));
    return Json{{"acceptAll", ids.empty()}, {"ids", list}};
}

// For an action, an empty list means the device that raised the event, hence "useSource". The two
// helpers are not interchangeable, though both take the same kind of list.
Json targets(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const auto& id : ids) list.push_back(canonicalId(id));
    return Json{{"ids", list}, {"useSource", ids.empty()}};
}

Json keywords(const std::string& value) { return Json{{"checkType", "containsKeywords"}, {"value", value}}; }

// Only the fields a kind filters on are written, so a server-wide event such as serverFailure
// carries no "devices" at all.
Json modernEvent(const DemoEvent& e) {
    switch (e.kind) {
        case E::Motion: return {{"type", "motion"}, {"devices", devices(e.cameras)}, {"state", "started"}};
        case E::Input:
            return {{"type", "cameraInput"},
                    {"devices", devices(e.cameras)},
                    {"inputPortId", e.port},
                    {"state", "started"}};
        case E::Disconnect: return {{"type", "deviceDisconnected"}, {"devices", devices(e.cameras)}};
        // The double braces matter: they make an object with one key, where a single pair would
        // make an array of two strings.
        case E::StorageIssue: return {{"type", "storageIssue"}};
        case E::NetworkIssue: return {{"type", "networkIssue"}, {"devices", devices(e.cameras)}};
        case E::IpConflict: return {{"type", "deviceIpConflict"}, {"devices", devices(e.cameras)}};
        case E::ServerFailure: return {{"type", "serverFailure"}};
        case E::ServerConflict: return {{"type", "serverConflict"}};
        case E::ServerStarted: return {{"type", "serverStarted"}};
        case E::LicenseIssue: return {{"type", "licenseIssue"}};
        case E::Generic:
            return {{"type", "generic"},
                    {"state", "instant"},
                    {"source", keywords(e.source)},
                    {"caption", keywords(e.caption)},
                    {"description", keywords(e.description)},
                    {"omitLogging", false}};
        case E::SoftTrigger:
            return {{"type", "softTrigger"},
                    {"devices", devices(e.cameras)},
                    {"triggerIcon", e.icon},
                    {"triggerId", e.triggerId},
                    {"triggerName", e.caption},
                    {"users", {{"acceptAll", false}, {"ids", {kDemoAdministrators, kDemoPowerUsers}}}}};
    }
    return Json::object();
}

// Durations stay in seconds here, so 30 is written as 30 where legacyParams writes 30000. What
// a.text holds depends on the kind: addresses, a port, a sound, a preset, a URL or a caption.
Json modernAction(const DemoAction& a) {
    // The inner braces around the single group make a one-element array, as "ids" is a list
    // elsewhere too.
    const Json admins{{"acceptAll", false}, {"ids", {kDemoAdministrators}}};
    switch (a.kind) {
        case A::Bookmark:
            return {{"type", "bookmark"},     {"devices", targets(a.cameras)},
                    {"durationS", a.seconds}, {"recordBeforeS", 1},
                    {"recordAfterS", 0},      {"tags", ""}};
        case A::Record:
            return {{"type", "deviceRecording"}, {"devices", targets(a.cameras)},
                    {"durationS", a.seconds},    {"fps", 10},
                    {"quality", "high"},         {"intervalS", 0}};
        case A::Notify:
            return {{"type", "desktopNotification"}, {"acknowledge", false}, {"intervalS", 60}, {"users", admins}};
        case A::Mail: return {{"type", "sendEmail"}, {"emails", a.text}, {"intervalS", 600}, {"users", admins}};
        case A::Output:
            return {{"type", "deviceOutput"},
                    {"devices", targets(a.cameras)},
                    {"durationS", a.seconds},
                    {"outputPortId", a.text}};
        case A::Panic: return {{"type", "panicRecording"}, {"durationS", a.seconds}, {"intervalS", 0}};
        case A::Push:
            return {{"type", "pushNotification"},
                    {"caption", a.text},
                    {"description", "{event.description}"},
                    {"users", admins}};
        case A::Sound:
            return {{"type", "playSound"}, {"sound", a.text}, {"users", admins}, {"devices", targets(a.cameras)}};
        case A::Overlay:
            return {
                {"type", "textOverlay"}, {"devices", targets(a.cameras)}, {"durationS", a.seconds}, {"text", a.text}};
        case A::Log: return {{"type", "writeToLog"}, {"intervalS", 60}};
        case A::Ptz: return {{"type", "ptzPreset"}, {"devices", targets(a.cameras)}, {"presetId", a.text}};
        case A::AlarmLayout: return {{"type", "showOnAlarmLayout"}, {"devices", targets(a.cameras)}, {"users", admins}};
        // The body names the camera by {device.name}, where the legacy shape uses {event.source}.
        case A::Http:
            return {{"type", "http"},
                    {"url", a.text},
                    {"method", "POST"},
                    {"contentType", "application/json"},
                    {"content", "{\"camera\":\"{device.name}\",\"what\":\"{event.caption}\"}"},
                    {"auth", {{"authType", "authBasicAndDigest"}}},
                    {"intervalS", 30}};
    }
    return Json::object();
}

// Unlike legacyRule this adds no braces to the final ID: a bare one stays bare, and
// "{6f1c...0005}" keeps its own.
Json modernRule(const DemoRule& rule) {
    Json out = createdModernRule({{"event", modernEvent(rule.event)},
                                  {"action", modernAction(rule.action)},
                                  {"enabled", rule.enabled},
                                  {"comment", rule.comment}},
                                 canonicalId(rule.id));
    out["id"] = rule.id;  // as this site's tools wrote it
    return out;
}

}  // namespace

// Rules go in one by one in table order. The shape tag and the builder must agree, so they are
// chosen together in each branch.
void seedDemoRules(SimState& state) {
    bool modern = state.version.modernApi();
    for (const auto& rule : demoSiteRules()) {
        if (modern) {
            state.rules.put(rule.id, RuleShape::Modern, modernRule(rule));
        } else {
            state.rules.put(rule.id, RuleShape::Legacy, legacyRule(rule));
        }
    }
}

}  // namespace vyrn::vms_sim
