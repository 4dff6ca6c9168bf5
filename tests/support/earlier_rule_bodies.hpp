// The program's modern rules as its earlier releases wrote them, byte for byte: every event and
// action carried all of its nested records, whether its type declares them or not. A lenient VMS
// kept them so; tests put them into the simulator as rules the VMS already holds, or send them
// to see a strict VMS refuse them.
#pragma once

#include <string>

namespace vyrn::testing {

inline constexpr const char* kEarlierCallbackContent =
    R"("{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}")";

// The callback rule: a generic event whose source holds "_vyrn_event_trigger_" posts the
// callback body to 127.0.0.1:port.
inline std::string earlierCallbackRule(const std::string& id, const std::string& hardwareId, const std::string& port) {
    return R"({"id":")" + id +
           R"(","event":{)"
           R"("caption":{"checkType":"containsKeywords"},"description":{"checkType":"containsKeywords"},)"
           R"("devices":{},"state":"instant","type":"generic","omitLogging":false,)"
           R"("source":{"checkType":"containsKeywords","value":"_vyrn_event_trigger_"},"users":{}},)"
           R"("action":{"intervalS":0,"type":"http","users":{},"auth":{"authType":"authBasicAndDigest"},)"
           R"("method":"POST","url":"http://127.0.0.1:)" +
           port + R"(/api/v1/?callback","content":)" + kEarlierCallbackContent +
           R"(},"enabled":true,"comment":"_vyrn_event_trigger_)" + hardwareId + R"("})";
}

// The soft trigger of rule group or timer `name` (module "eventRules" or "timers"), posting its
// generic event to `endpoint`.
inline std::string earlierSoftTriggerRule(const std::string& id, const std::string& triggerId, const std::string& name,
                                          const std::string& module, const std::string& endpoint) {
    return R"({"id":")" + id +
           R"(","event":{"caption":{},"description":{},)"
           R"("devices":{"acceptAll":true},"type":"softTrigger","source":{},"triggerIcon":"_bell_on",)"
           R"("triggerId":")" +
           triggerId + R"(","triggerName":")" + name +
           R"(",)"
           R"("users":{"acceptAll":false,"ids":["00000000-0000-0000-0000-100000000000","00000000-0000-0000-0000-100000000001"]}},)"
           R"("action":{"intervalS":0,"type":"siteHttp","users":{},"method":"POST",)"
           R"("content":"{\n  \"caption\": \")" +
           module + R"(\",\n  \"description\": \")" + name + R"(\",\n  \"source\": \"_vyrn_event_trigger_)" + name +
           R"(\"\n}","endpoint":")" + endpoint + R"("},"enabled":true,"comment":"_vyrn_event_trigger_)" + name +
           R"("})";
}

// The notification rule of the timer or schedule `eventId` (eventType "timer" or "schedule").
inline std::string earlierNotificationRule(const std::string& id, const std::string& eventType,
                                           const std::string& eventId) {
    return R"({"id":")" + id +
           R"(","event":{)"
           R"("caption":{"checkType":"containsKeywords","value":")" +
           eventType +
           R"("},"description":{"checkType":"containsKeywords"},)"
           R"("devices":{},"state":"instant","type":"generic","omitLogging":false,)"
           R"("source":{"checkType":"containsKeywords","value":"_vyrn_generic_event_)" +
           eventId +
           R"("},"users":{}},)"
           R"("action":{"acknowledge":false,"intervalS":0,"type":"desktopNotification",)"
           R"("users":{"acceptAll":false,"ids":["00000000-0000-0000-0000-100000000000"]}},)"
           R"("enabled":true,"comment":"_vyrn_generic_event_)" +
           eventId + R"("})";
}

}  // namespace vyrn::testing
