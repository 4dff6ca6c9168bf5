#include "nx/notification_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/json_text.hpp"

namespace vyrn::nx {
namespace {

constexpr const char* kRuleId = "11111111-2222-4333-8444-555555555555";

TEST(NotificationRules, LegacyRuleIsByteExact) {
    EventRulesJson rule = legacyNotificationRule("timer", "T-1", kRuleId);

    const std::string params =
        R"({"additionalResources":["{00000000-0000-0000-0000-100000000000}"],"authType":"authBasicAndDigest",)"
        R"("durationMs":5000,"forced":true,"fps":10,"playToClient":true,"recordBeforeMs":1000,"streamQuality":"highest"})";
    const std::string condition =
        R"({"caption":"timer","eventTimestampUsec":"0","eventType":"userDefinedEvent","metadata":{"allusers":true},)"
        R"("reasonCode":"none","resourceName":"_vyrn_generic_event_T-1"})";
    EXPECT_EQ(rule.ActionParams, params);
    EXPECT_EQ(rule.EventCondition, condition);
    EXPECT_EQ(
        encodeJson(rule),
        R"({"actionParams":)" + platform::jsonQuote(params) + R"(,"actionType":"showPopupAction",)" +
            R"("comment":"_vyrn_generic_event_T-1","eventCondition":)" + platform::jsonQuote(condition) +
            R"(,"eventState":"Undefined","eventType":"userDefinedEvent","id":"11111111-2222-4333-8444-555555555555"})");
}

TEST(NotificationRules, ModernRuleIsByteExact) {
    EXPECT_EQ(
        encodeJson(modernNotificationRule("schedule", "S_9", kRuleId)),
        R"({"id":"11111111-2222-4333-8444-555555555555","event":{)"
        R"("caption":{"checkType":"containsKeywords","value":"schedule"},"description":{"checkType":"containsKeywords"},)"
        R"("state":"instant","type":"generic","omitLogging":false,)"
        R"("source":{"checkType":"containsKeywords","value":"_vyrn_generic_event_S_9"}},)"
        R"("action":{"acknowledge":false,"intervalS":0,"type":"desktopNotification",)"
        R"("users":{"acceptAll":false,"ids":["00000000-0000-0000-0000-100000000000"]}},)"
        R"("enabled":true,"comment":"_vyrn_generic_event_S_9"})");
}

TEST(NotificationRules, Event) {
    EXPECT_EQ(encodeJson(genericEventNotification("timer", "X", "start")),
              R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_X"})");
    EXPECT_EQ(encodeJson(genericEventNotification("schedule", "nightly", "execute")),
              R"({"caption":"schedule","description":"execute","source":"_vyrn_generic_event_nightly"})");
}

TEST(NotificationRules, TimerAndScheduleOfOneIdShareTheMarkerNotTheCaption) {
    auto timer = modernNotificationRule("timer", "X", kRuleId);
    auto schedule = modernNotificationRule("schedule", "X", kRuleId);
    EXPECT_EQ(timer.Comment, schedule.Comment);
    EXPECT_EQ(timer.Event.Source, schedule.Event.Source);
    EXPECT_NE(timer.Event.Caption, schedule.Event.Caption);
}

}  // namespace
}  // namespace vyrn::nx
