#include "nx/soft_trigger_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json_text.hpp"

namespace vyrn::nx {
namespace {

const SoftTriggerIds kIds{"aaaaaaaa-0000-4000-8000-000000000001", "bbbbbbbb-0000-4000-8000-000000000002"};
constexpr const char* kHw = "c3d4e5f6-0000-4000-8000-00000000abcd";

// The outer legacy rule around its two inner JSON texts.
std::string legacyOuter(const std::string& params, const std::string& actionType, const std::string& comment,
                        const std::string& condition, const std::string& eventType, const std::string& tail) {
    return R"({"actionParams":)" + platform::jsonQuote(params) + R"(,"actionType":")" + actionType +
           R"(","comment":")" + comment + R"(","eventCondition":)" + platform::jsonQuote(condition) +
           R"(,"eventState":"Undefined","eventType":")" + eventType + R"(",)" + tail + "}";
}

TEST(SoftTriggerRules, LegacyEventUrl) {
    const std::string path = "proxy/https-insecure/{" + std::string(kHw) + "}/api/createEvent";
    struct Case {
        std::string base, user, password, want;
    };
    for (const auto& c : std::vector<Case>{
             {"https://127.0.0.1:7001/", "admin", "s3cret", "https://admin:s3cret@127.0.0.1:7001/" + path},
             {"https://127.0.0.1:7001/", "svc user", "p@ss word",
              "https://svc+user:p%40ss+word@127.0.0.1:7001/" + path},
             {"http://127.0.0.1:7001/", "a:b", "c/d", "http://a%3Ab:c%2Fd@127.0.0.1:7001/" + path},
             {"https://127.0.0.1:7001/", "", "s3cret", "https://127.0.0.1:7001/" + path},
             {"https://127.0.0.1:7001/", "admin", "", "https://127.0.0.1:7001/" + path},
         }) {
        EXPECT_EQ(legacyEventUrl(c.base, kHw, c.user, c.password), c.want) << c.user << "/" << c.password;
    }
}

TEST(SoftTriggerRules, MaskUrlPasswords) {
    struct Case {
        std::string in, want;
    };
    for (const auto& c : std::vector<Case>{
             {"https://admin:p%40ss+word@127.0.0.1:7001/x", "https://admin:xxxxx@127.0.0.1:7001/x"},
             {R"({"url\":\"https://u:pw@h/a\",\"b\":\"http://v:q@h2/\"})",
              R"({"url\":\"https://u:xxxxx@h/a\",\"b\":\"http://v:xxxxx@h2/\"})"},
             {"http://:@127.0.0.1:8080/api/v1/?callback", "http://:@127.0.0.1:8080/api/v1/?callback"},
             {"https://127.0.0.1:7001/a@b", "https://127.0.0.1:7001/a@b"},
             {"mailto:me@x and http://host:8080/", "mailto:me@x and http://host:8080/"},
             {"no url at all", "no url at all"},
         }) {
        EXPECT_EQ(maskUrlPasswords(c.in), c.want) << c.in;
    }
}

TEST(SoftTriggerRules, EventTextsInBothForms) {
    auto event = softTriggerEventTexts("timers", "T-1");
    EXPECT_EQ(event, (nxGenericEventMetadata{"timers", "T-1", "_vyrn_event_trigger_T-1"}));
    EXPECT_EQ(legacySoftTriggerText(event),
              "{\n\"caption\": \"timers\",\n\"description\": \"T-1\",\n\"source\": \"_vyrn_event_trigger_T-1\"\n}");
    EXPECT_EQ(
        modernSoftTriggerContent(event),
        "{\n  \"caption\": \"timers\",\n  \"description\": \"T-1\",\n  \"source\": \"_vyrn_event_trigger_T-1\"\n}");
}

TEST(SoftTriggerRules, EventTextsCannotInjectMembers) {
    auto event = softTriggerEventTexts("eventRules", R"(x","admin":"1)");
    const std::string escapedId = R"(x\",\"admin\":\"1)";
    EXPECT_EQ(legacySoftTriggerText(event), "{\n\"caption\": \"eventRules\",\n\"description\": \"" + escapedId +
                                                "\",\n\"source\": \"_vyrn_event_trigger_" + escapedId + "\"\n}");
    EXPECT_EQ(modernSoftTriggerContent(event), "{\n  \"caption\": \"eventRules\",\n  \"description\": \"" + escapedId +
                                                   "\",\n  \"source\": \"_vyrn_event_trigger_" + escapedId + "\"\n}");
    // Left-out members in the legacy form, as the JSON writer leaves out empty fields.
    EXPECT_EQ(legacySoftTriggerText({"", "d", ""}), "{\n\"description\": \"d\"\n}");
    EXPECT_EQ(legacySoftTriggerText({}), "{}");
}

TEST(SoftTriggerRules, ModuleReadFromEveryTextWritten) {
    struct Case {
        const char* what;
        std::string text;
        std::string module;
    };
    const std::string quoted = R"(Say "hi" \o/)";
    const std::vector<Case> cases = {
        {"legacy text", legacySoftTriggerText(softTriggerEventTexts("timers", "T-1")), "timers"},
        {"legacy text, quotes escaped", legacySoftTriggerText(softTriggerEventTexts("eventRules", quoted)),
         "eventRules"},
        {"modern content", modernSoftTriggerContent(softTriggerEventTexts("eventRules", "Night")), "eventRules"},
        {"modern content of a rename, compact", encodeJson(softTriggerEventTexts("timers", quoted)), "timers"},
        {"modern content as earlier releases wrote it, name unescaped",
         "{\n  \"caption\": \"timers\",\n  \"description\": \"" + quoted + "\",\n  \"source\": \"_vyrn_event_trigger_" +
             quoted + "\"\n}",
         "timers"},
        {"not JSON, caption first, white space around",
         " {\r\n\t\"caption\" :\t\"eventRules\" , \"description\": \"\"\"}", "eventRules"},
        {"JSON with keys in another order and case", R"({"Source":"x","CAPTION":"timers"})", "timers"},
        {"the callback rule's body names no caption", std::string(kCallbackBodyTemplate), ""},
        {"not JSON, caption not first", R"({"description": "a"b", "caption": "timers"})", ""},
        {"not JSON, caption not closed", R"({"caption": "timers)", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(softTriggerModule(c.text), c.module) << c.what << ": " << c.text;
}

TEST(SoftTriggerRules, LegacyCallbackRule) {
    EventRulesJson rule = legacyCallbackRule("_vyrn_event_trigger_", kHw, "9123", kIds.rule);
    const std::string params =
        R"({"authType":"authBasicAndDigest","durationMs":5000,"forced":true,"fps":10,"playToClient":true,)"
        R"("recordBeforeMs":1000,"streamQuality":"highest","url":"http://:@127.0.0.1:9123/api/v1/?callback",)"
        R"("text":"{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}",)"
        R"("httpMethod":"POST"})";
    const std::string condition =
        R"({"eventTimestampUsec":"0","eventType":"userDefinedEvent","metadata":{},"reasonCode":"none",)"
        R"("resourceName":"_vyrn_event_trigger_"})";
    EXPECT_EQ(rule.ActionParams, params);
    EXPECT_EQ(rule.EventCondition, condition);
    EXPECT_EQ(encodeJson(rule), legacyOuter(params, "execHttpRequestAction", "_vyrn_event_trigger_" + std::string(kHw),
                                            condition, "userDefinedEvent", R"("id":")" + kIds.rule + R"(")"));
}

TEST(SoftTriggerRules, ModernCallbackRule) {
    EXPECT_EQ(encodeJson(modernCallbackRule("_vyrn_event_trigger_", kHw, "8080", kIds.rule)),
              R"({"id":"aaaaaaaa-0000-4000-8000-000000000001","event":{)"
              R"("caption":{"checkType":"containsKeywords"},"description":{"checkType":"containsKeywords"},)"
              R"("state":"instant","type":"generic","omitLogging":false,)"
              R"("source":{"checkType":"containsKeywords","value":"_vyrn_event_trigger_"}},)"
              R"("action":{"intervalS":0,"type":"http","auth":{"authType":"authBasicAndDigest"},)"
              R"("method":"POST","url":"http://127.0.0.1:8080/api/v1/?callback",)"
              R"("content":"{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}"},)"
              R"("enabled":true,"comment":"_vyrn_event_trigger_c3d4e5f6-0000-4000-8000-00000000abcd"})");
}

TEST(SoftTriggerRules, LegacySoftTriggerRule) {
    const std::string url = "https://svc+user:p%40ss@127.0.0.1:7001/proxy/https-insecure/{hw}/api/createEvent";
    EventRulesJson rule = legacySoftTriggerRule("Night", "eventRules", url, kIds);
    const std::string params =
        R"({"authType":"authBasicAndDigest","contentType":"application/json","durationMs":5000,"forced":true,)"
        R"("fps":10,"playToClient":true,"recordBeforeMs":1000,"streamQuality":"highest",)"
        R"("url":"https://svc+user:p%40ss@127.0.0.1:7001/proxy/https-insecure/{hw}/api/createEvent",)"
        R"("text":"{\n\"caption\": \"eventRules\",\n\"description\": \"Night\",\n\"source\": \"_vyrn_event_trigger_Night\"\n}",)"
        R"("httpMethod":"POST"})";
    const std::string condition =
        R"({"caption":"Night","description":"_bell_on","eventTimestampUsec":"0","eventType":"undefinedEvent",)"
        R"("inputPortId":"bbbbbbbb-0000-4000-8000-000000000002","metadata":{"allusers":true,"instigators":)"
        R"(["00000000-0000-0000-0000-100000000000","00000000-0000-0000-0000-100000000001"]},"reasonCode":"none"})";
    EXPECT_EQ(rule.ActionParams, params);
    EXPECT_EQ(rule.EventCondition, condition);
    EXPECT_EQ(
        encodeJson(rule),
        legacyOuter(params, "execHttpRequestAction", "_vyrn_event_trigger_Night", condition, "softwareTriggerEvent",
                    R"("id":"aaaaaaaa-0000-4000-8000-000000000001","schedule":")" + std::string(42, 'f') + R"(")"));
}

TEST(SoftTriggerRules, ModernSoftTriggerRule) {
    auto expected = [&](const std::string& devices, const std::string& endpointPath) {
        return R"({"id":"aaaaaaaa-0000-4000-8000-000000000001","event":{"devices":)" + devices +
               R"(,"type":"softTrigger","triggerIcon":"_bell_on",)"
               R"("triggerId":"bbbbbbbb-0000-4000-8000-000000000002","triggerName":"T1",)"
               R"("users":{"acceptAll":false,"ids":["00000000-0000-0000-0000-100000000000","00000000-0000-0000-0000-100000000001"]}},)"
               R"("action":{"intervalS":0,"type":"siteHttp","method":"POST",)"
               R"("content":"{\n  \"caption\": \"timers\",\n  \"description\": \"T1\",\n  \"source\": \"_vyrn_event_trigger_T1\"\n}",)"
               R"("endpoint":"/proxy/https-insecure/{hw}/)" +
               endpointPath + R"("},"enabled":true,"comment":"_vyrn_event_trigger_T1"})";
    };
    struct Case {
        std::vector<std::string> cameras;
        bool genericEndpoint;
        std::string devices, endpointPath;
    };
    for (const auto& c : std::vector<Case>{
             {{}, true, R"({"acceptAll":true})", "rest/v4/events/generic"},
             {{}, false, R"({"acceptAll":true})", "api/createEvent"},
             {{"cam-1", "cam-2"}, true, R"({"acceptAll":false,"ids":["cam-1","cam-2"]})", "rest/v4/events/generic"},
         }) {
        EXPECT_EQ(encodeJson(modernSoftTriggerRule("T1", "timers", "hw", c.cameras, c.genericEndpoint, kIds)),
                  expected(c.devices, c.endpointPath))
            << c.devices << " " << c.endpointPath;
    }
}

}  // namespace
}  // namespace vyrn::nx
