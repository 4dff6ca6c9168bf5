#include "nx/rule_conversion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

EventRulesJson legacyRule(std::string text) {
    auto rule = decodeJsonText<EventRulesJson>(text);
    EXPECT_TRUE(rule.ok()) << text;
    return rule.ok() ? *rule : EventRulesJson{};
}

TEST(LegacyToUnified, Mapping) {
    struct Case {
        std::string name;
        std::string rule;  // the legacy rule as the VMS sends it
        UnifiedEventRule want;
    };
    UnifiedEventRule full;
    full.ID = "{r1}";
    full.Enabled = false;
    full.Comment = "_vyrn_event_trigger_Night";
    full.EventType = "softwareTriggerEvent";
    full.ActionType = "execHttpRequestAction";
    full.EventState = "Undefined";
    full.Schedule = "fe7fffffffffffffffffffffffffffffffffffffff";
    full.System = true;
    full.CameraIDs = {"cam1", "cam2"};
    full.ActionContent = R"({"module":"eventRules"})";
    full.ActionMethod = "POST";
    full.ActionAuthType = "authBasicAndDigest";
    full.ActionURL = "http://admin:pa%24s@127.0.0.1:8080/api/v1/?callback";
    full.ActionEndpoint = full.ActionURL;
    full.ActionAuthLogin = "admin";
    full.ActionAuthPassword = "pa$s";
    full.EventCaption = "Night";
    full.EventTriggerName = "Night";
    full.EventDescription = "_bell_on";
    full.EventTriggerIcon = "_bell_on";
    full.EventSource = "src";

    UnifiedEventRule noCredentials;
    noCredentials.ID = "{r2}";
    noCredentials.Enabled = true;
    noCredentials.ActionURL = "http://127.0.0.1/x";
    noCredentials.ActionEndpoint = "http://127.0.0.1/x";

    UnifiedEventRule bare;
    bare.ID = "{r3}";
    bare.Enabled = true;

    const Case cases[] = {
        {"every field",
         R"({"id":"{r1}","disabled":true,"comment":"_vyrn_event_trigger_Night","eventType":"softwareTriggerEvent",)"
         R"("actionType":"execHttpRequestAction","eventState":"Undefined","system":true,)"
         R"("schedule":"fe7fffffffffffffffffffffffffffffffffffffff","eventResourceIds":["cam1","cam2"],)"
         R"("actionParams":"{\"authType\":\"authBasicAndDigest\",\"httpMethod\":\"POST\",)"
         R"(\"text\":\"{\\\"module\\\":\\\"eventRules\\\"}\",\"url\":\"http://admin:pa%24s@127.0.0.1:8080/api/v1/?callback\"}",)"
         R"("eventCondition":"{\"caption\":\"Night\",\"description\":\"_bell_on\",\"resourceName\":\"src\",)"
         R"(\"metadata\":{\"allUsers\":false,\"instigators\":[\"{g0}\"]}}"})",
         full},
        {"url without user info", R"({"id":"{r2}","actionParams":"{\"url\":\"http://127.0.0.1/x\"}"})", noCredentials},
        {"missing disabled means enabled, empty texts not decoded",
         R"({"id":"{r3}","actionParams":"","eventCondition":""})", bare},
    };
    for (const auto& c : cases) {
        testing::LogCapture capture;
        EXPECT_EQ(legacyToUnified(legacyRule(c.rule)), c.want) << c.name;
        EXPECT_TRUE(capture.lines().empty()) << c.name << ": " << capture.text();
    }
}

TEST(LegacyToUnified, UndecodableTextsLeaveFieldsEmptyAndLogOnce) {
    struct Case {
        std::string name;
        EventRulesJson rule;
        UnifiedEventRule want;
        std::string line;    // the one debug line, in part
        std::string absent;  // must not reach the log
    };
    EventRulesJson badParams;
    badParams.ID = "{r1}";
    badParams.ActionParams = R"({"url":"http://admin:topsecret@h/",)";
    badParams.EventCondition = R"({"caption":"Night"})";
    UnifiedEventRule badParamsWant;
    badParamsWant.ID = "{r1}";
    badParamsWant.Enabled = true;
    badParamsWant.EventCaption = "Night";
    badParamsWant.EventTriggerName = "Night";

    EventRulesJson badCondition;
    badCondition.ID = "{r2}";
    badCondition.Disabled = true;
    badCondition.EventCondition = R"({"caption":5})";
    badCondition.ActionParams = R"({"httpMethod":"GET"})";
    UnifiedEventRule badConditionWant;
    badConditionWant.ID = "{r2}";
    badConditionWant.ActionMethod = "GET";

    EventRulesJson wrongType;
    wrongType.ID = "{r3}";
    wrongType.ActionParams = R"({"text":"t","fps":"ten"})";
    UnifiedEventRule wrongTypeWant;
    wrongTypeWant.ID = "{r3}";
    wrongTypeWant.Enabled = true;

    const Case cases[] = {
        {"action params not JSON", badParams, badParamsWant,
         R"(level=DEBUG msg="legacyToUnified: Failed to parse action params" ruleID={r1})", "topsecret"},
        {"event condition wrongly typed", badCondition, badConditionWant,
         R"(level=DEBUG msg="legacyToUnified: Failed to parse event condition" ruleID={r2} eventCondition="{\"caption\":5}")",
         "action params"},
        {"action params wrongly typed", wrongType, wrongTypeWant,
         R"(msg="legacyToUnified: Failed to parse action params" ruleID={r3})", "ten"},
    };
    for (const auto& c : cases) {
        testing::LogCapture capture;
        EXPECT_EQ(legacyToUnified(c.rule), c.want) << c.name;
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << capture.text();
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find(c.absent), std::string::npos) << lines[0];
    }
}

TEST(ModernToUnified, Mapping) {
    struct Case {
        std::string name;
        std::string rule;  // the modern rule as the VMS sends it
        UnifiedEventRule want;
    };
    UnifiedEventRule full;
    full.ID = "{m1}";
    full.Enabled = true;
    full.Comment = "_vyrn_event_trigger_Night";
    full.EventType = "softTrigger";
    full.EventState = "instant";
    full.ActionType = "siteHttp";
    full.EventTriggerName = "Night";
    full.EventTriggerIcon = "_bell_on";
    full.EventCaption = "cap";
    full.EventDescription = "desc";
    full.EventSource = "src";
    full.CameraIDs = {"d1"};
    full.ActionContent = "body";
    full.ActionMethod = "POST";
    full.ActionURL = "/api/v1/?callback";
    full.ActionEndpoint = "/api/v1/?callback";
    full.ActionAuthType = "authBasic";
    full.ActionAuthLogin = "admin";
    full.ActionAuthPassword = "pw";

    UnifiedEventRule http;
    http.ID = "{m2}";
    http.ActionType = "http";
    http.EventType = "generic";
    http.ActionMethod = "POST";
    http.ActionAuthType = "authDigest";

    const Case cases[] = {
        {"every field, schedule not carried over",
         R"({"id":"{m1}","enabled":true,"comment":"_vyrn_event_trigger_Night","schedule":[{"dayOfWeek":1}],)"
         R"("event":{"type":"softTrigger","state":"instant","triggerName":"Night","triggerIcon":"_bell_on",)"
         R"("caption":{"value":"cap"},"description":{"value":"desc"},"source":{"value":"src"},"devices":{"ids":["d1"]}},)"
         R"("action":{"type":"siteHttp","content":"body","method":"POST","endpoint":"/api/v1/?callback",)"
         R"("auth":{"authType":"authBasic","login":"admin","password":"pw"}}})",
         full},
        {"http action: the url is not read",
         R"({"id":"{m2}","event":{"type":"generic"},"action":{"type":"http","method":"POST",)"
         R"("url":"http://u:p@127.0.0.1:8080/api/v1/?callback","auth":{"authType":"authDigest"}}})",
         http},
    };
    for (const auto& c : cases) {
        auto rule = decodeJsonText<ModernEventRule>(c.rule);
        ASSERT_TRUE(rule.ok()) << c.name << ": " << rule.error().text();
        testing::LogCapture capture;
        EXPECT_EQ(modernToUnified(*rule), c.want) << c.name;
        EXPECT_TRUE(capture.lines().empty()) << c.name << ": " << capture.text();
    }
}

TEST(ModernToUnified, NoAuthLogsOnce) {
    ModernEventRule rule;
    rule.ID = "{m3}";
    rule.Action.Endpoint = "ep";
    testing::LogCapture capture;
    auto unified = modernToUnified(rule);
    EXPECT_EQ(unified.ActionAuthType, "");
    EXPECT_EQ(unified.ActionAuthLogin, "");
    EXPECT_EQ(unified.ActionAuthPassword, "");
    EXPECT_EQ(unified.ActionEndpoint, "ep");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    EXPECT_NE(lines[0].find(R"(level=DEBUG msg="modernToUnified: No auth data available" ruleID={m3})"),
              std::string::npos)
        << lines[0];
}

}  // namespace
}  // namespace vyrn::nx
