// Which rules a generic event or a soft-trigger press fires, what their actions are to send,
// and how action URLs are taken apart: the pure parts, without a running simulator.
#include "vms_sim/rule_matching.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vms_sim/action_plan.hpp"
#include "vms_sim/action_url.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

using Json = nlohmann::ordered_json;

const EventTexts kTimerStart{"timer", "start", "_vyrn_generic_event_t1"};
const EventTexts kGroupPress{"eventRules", "night shift", "_vyrn_event_trigger_g7"};

struct LegacyCase {
    const char* condition;  // the eventCondition text as ec2 stores it
    EventTexts event;
    bool fires;
};

TEST(RuleMatching, LegacyConditionsArePartsOfTheEventTextsAndEmptyMeansAny) {
    const std::vector<LegacyCase> table = {
        {R"({"caption":"timer","resourceName":"_vyrn_generic_event_t1"})", kTimerStart, true},
        {R"({"caption":"timer","resourceName":"_vyrn_generic_event_t2"})", kTimerStart, false},
        {R"({"caption":"","description":"","resourceName":""})", kTimerStart, true},
        {R"({"metadata":{},"resourceName":"_vyrn_event_trigger_"})", kGroupPress, true},
        {R"({"resourceName":"_vyrn_event_trigger_"})", kTimerStart, false},
        {R"({"description":"night"})", kGroupPress, true},
        {R"({"caption":"Timer"})", kTimerStart, false},   // letter case counts
        {R"({"caption":"timers"})", kTimerStart, false},  // longer than the caption
        {"", kTimerStart, true},
        {"not json", kTimerStart, true},
    };
    for (const auto& c : table) {
        EXPECT_EQ(legacyConditionMatches(Json(c.condition), c.event), c.fires) << c.condition;
    }
    EXPECT_TRUE(legacyConditionMatches(Json{{"caption", "timer"}}, kTimerStart)) << "an object works as its text";
}

struct KeywordCase {
    Json check;
    const char* field;
    bool fires;
};

TEST(RuleMatching, ModernKeywordChecks) {
    auto contains = [](const char* value) { return Json{{"checkType", "containsKeywords"}, {"value", value}}; };
    const std::vector<KeywordCase> table = {
        {contains("_vyrn_event_trigger_"), "_vyrn_event_trigger_g7", true},
        {contains("_vyrn_event_trigger_"), "_vyrn_generic_event_t1", false},
        {contains(""), "anything", true},
        {Json{{"checkType", "containsKeywords"}}, "anything", true},
        {Json::object(), "anything", true},
        {Json(), "anything", true},
        {contains("door gate"), "main gate", true},
        {contains("door gate"), "window", false},
        {contains("  door\tgate  "), "back door", true},
        {contains("\"main gate\" door"), "main gate", true},
        {contains("\"main gate\""), "gate main", false},
        {contains("Gate"), "gate", false},
        {Json{{"checkType", "doesNotContainKeywords"}, {"value", "test drill"}}, "real fire", true},
        {Json{{"checkType", "doesNotContainKeywords"}, {"value", "test drill"}}, "fire drill", false},
        {Json{{"checkType", "inList"}, {"value", "3a4ad4ea-9269-4b1f-a7aa-2cec537d0248"}}, "x", false},
    };
    for (const auto& c : table) {
        EXPECT_EQ(modernTextCheckMatches(c.check, c.field), c.fires) << c.check.dump() << " vs " << c.field;
    }
    EXPECT_EQ(splitKeywords(" a \"b c\"  d "), (std::vector<std::string>{"a", "b c", "d"}));
}

// One store per API generation with rules of every kind; the table says which fire.
struct FiringCase {
    const char* what;
    bool modern;
    EventTexts event;  // a generic event; empty caption and source with a name = a press
    const char* pressed;
    std::vector<std::string> fired;  // rule IDs, store order
};

RuleStore legacyStore() {
    RuleStore store;
    auto rule = [&](const char* id, const char* eventType, Json condition, bool disabled) {
        store.put(id, RuleShape::Legacy,
                  Json{{"id", std::string("{") + id + "}"},
                       {"eventType", eventType},
                       {"eventCondition", condition.dump()},
                       {"actionType", "showPopupAction"},
                       {"disabled", disabled}});
    };
    rule("00000000-0000-4000-8000-000000000001", "userDefinedEvent", {{"resourceName", "_vyrn_event_trigger_"}}, false);
    rule("00000000-0000-4000-8000-000000000002", "userDefinedEvent", {{"caption", "timer"}}, true);
    rule("00000000-0000-4000-8000-000000000003", "softwareTriggerEvent",
         {{"caption", "g7"}, {"description", "_bell_on"}}, false);
    rule("00000000-0000-4000-8000-000000000004", "softwareTriggerEvent", {{"caption", "g8"}}, true);
    rule("00000000-0000-4000-8000-000000000005", "cameraMotionEvent", Json::object(), false);
    rule("00000000-0000-4000-8000-000000000006", "userDefinedEvent", Json::object(), false);
    return store;
}

RuleStore modernStore() {
    RuleStore store;
    auto rule = [&](const char* id, Json event, bool enabled) {
        store.put(
            id, RuleShape::Modern,
            Json{{"id", id}, {"event", event}, {"action", {{"type", "desktopNotification"}}}, {"enabled", enabled}});
    };
    auto keywords = [](const char* v) { return Json{{"checkType", "containsKeywords"}, {"value", v}}; };
    rule("00000000-0000-4000-8000-000000000001", {{"type", "generic"}, {"source", keywords("_vyrn_event_trigger_")}},
         true);
    rule("00000000-0000-4000-8000-000000000002", {{"type", "generic"}, {"caption", keywords("timer")}}, false);
    rule("00000000-0000-4000-8000-000000000003", {{"type", "softTrigger"}, {"triggerName", "g7"}}, true);
    rule("00000000-0000-4000-8000-000000000004", {{"type", "softTrigger"}, {"triggerName", "g8"}}, false);
    rule("00000000-0000-4000-8000-000000000005", {{"type", "motion"}}, true);
    rule("00000000-0000-4000-8000-000000000006", {{"type", "generic"}, {"caption", keywords("")}}, true);
    return store;
}

TEST(RuleMatching, OnlyEnabledRulesOfTheRightEventTypeFire) {
    const std::string r1 = "00000000-0000-4000-8000-000000000001", r3 = "00000000-0000-4000-8000-000000000003",
                      r6 = "00000000-0000-4000-8000-000000000006";
    const std::vector<FiringCase> table = {
        {"press event", false, kGroupPress, nullptr, {r1, r6}},
        {"press event", true, kGroupPress, nullptr, {r1, r6}},
        {"timer event, its rule off", false, kTimerStart, nullptr, {r6}},
        {"timer event, its rule off", true, kTimerStart, nullptr, {r6}},
        {"button g7", false, {}, "g7", {r3}},
        {"button g7", true, {}, "g7", {r3}},
        {"button g8 is off", false, {}, "g8", {}},
        {"button g8 is off", true, {}, "g8", {}},
        {"no such button", true, {}, "G7", {}},
    };
    RuleStore legacy = legacyStore(), modern = modernStore();
    for (const auto& c : table) {
        const RuleStore& store = c.modern ? modern : legacy;
        auto fired = c.pressed ? rulesForSoftTrigger(store, c.pressed) : rulesForGenericEvent(store, c.event);
        std::vector<std::string> ids;
        for (const StoredRule* rule : fired) ids.push_back(rule->id);
        EXPECT_EQ(ids, c.fired) << c.what << (c.modern ? " (modern)" : " (legacy)");
    }
}

const char* kCallbackTemplate =
    "{\n   \"module\": \"{event.caption}\",\n   \"name_action\": \"{event.description}\"\n}";

struct PlanCase {
    const char* what;
    bool modern;
    Json rule;
    ActionKind kind;
    const char* method;
    const char* target;
    std::string body;
    const char* contentType;
};

TEST(ActionPlans, RequestsAreFilledInFromTheRuleAndTheEvent) {
    const std::string callbackBody = "{\n   \"module\": \"eventRules\",\n   \"name_action\": \"night shift\"\n}";
    const std::vector<PlanCase> table = {
        {"legacy callback",
         false,
         {{"actionType", "execHttpRequestAction"},
          {"actionParams",
           Json{
               {"url", "http://:@127.0.0.1:8080/api/v1/?callback"}, {"text", kCallbackTemplate}, {"httpMethod", "POST"}}
               .dump()}},
         ActionKind::Http,
         "POST",
         "http://:@127.0.0.1:8080/api/v1/?callback",
         callbackBody,
         "application/json"},
        {"legacy, method and type given",
         false,
         {{"actionType", "execHttpRequestAction"},
          {"actionParams", Json{{"url", "http://h/x"},
                                {"text", "{event.source}|{event.unknown}"},
                                {"httpMethod", "put"},
                                {"contentType", "text/plain"}}
                               .dump()}},
         ActionKind::Http,
         "PUT",
         "http://h/x",
         "_vyrn_event_trigger_g7|{event.unknown}",
         "text/plain"},
        {"legacy popup", false, {{"actionType", "showPopupAction"}}, ActionKind::Notification, "", "", "", ""},
        {"legacy other", false, {{"actionType", "sendMailAction"}}, ActionKind::Unsupported, "", "", "", ""},
        {"modern callback",
         true,
         {{"action",
           {{"type", "http"},
            {"method", "POST"},
            {"url", "http://127.0.0.1:8080/api/v1/?callback"},
            {"content", kCallbackTemplate}}}},
         ActionKind::Http,
         "POST",
         "http://127.0.0.1:8080/api/v1/?callback",
         callbackBody,
         "application/json"},
        {"modern site request",
         true,
         {{"action",
           {{"type", "siteHttp"},
            {"endpoint", "/proxy/https-insecure/{x}/rest/v4/events/generic"},
            {"content", "{\"caption\":\"{event.caption}{event.caption}\"}"}}}},
         ActionKind::SiteHttp,
         "POST",
         "/proxy/https-insecure/{x}/rest/v4/events/generic",
         "{\"caption\":\"eventRuleseventRules\"}",
         "application/json"},
        {"modern notification",
         true,
         {{"action", {{"type", "desktopNotification"}}}},
         ActionKind::Notification,
         "",
         "",
         "",
         ""},
        {"modern other", true, {{"action", {{"type", "bookmark"}}}}, ActionKind::Unsupported, "", "", "", ""},
    };
    for (const auto& c : table) {
        StoredRule rule{"00000000-0000-4000-8000-000000000001", c.modern ? RuleShape::Modern : RuleShape::Legacy,
                        c.rule};
        PlannedAction plan = planAction(rule, kGroupPress, 2);
        EXPECT_EQ(plan.kind, c.kind) << c.what;
        EXPECT_EQ(plan.method, c.method) << c.what;
        EXPECT_EQ(plan.target, c.target) << c.what;
        EXPECT_EQ(plan.body, c.body) << c.what;
        EXPECT_EQ(plan.contentType, c.contentType) << c.what;
        EXPECT_EQ(plan.depth, 2) << c.what;
        EXPECT_EQ(plan.ruleId, rule.id) << c.what;
    }
    // Event texts are put in once, not searched again for placeholders.
    EXPECT_EQ(substituteEventTexts("{event.caption}", {"{event.description}", "x", ""}), "{event.description}");
}

struct UrlCase {
    const char* url;
    bool ok;
    bool userInfo = false;
    const char* user = "";
    const char* password = "";
    const char* host = "";
    int port = 0;
    const char* target = "";
};

TEST(ActionUrls, UserInfoIsQueryDecodedAndBracesInThePathAreKept) {
    const std::vector<UrlCase> table = {
        {"http://:@127.0.0.1:8080/api/v1/?callback", true, true, "", "", "127.0.0.1", 8080, "/api/v1/?callback"},
        {"https://vyrn+svc:p%40ss+w%2B1@127.0.0.1:7001/proxy/https-insecure/{AB-1}/api/createEvent", true, true,
         "vyrn svc", "p@ss w+1", "127.0.0.1", 7001, "/proxy/https-insecure/{AB-1}/api/createEvent"},
        {"HTTPS://localhost/x#frag", true, false, "", "", "localhost", 443, "/x"},
        {"http://user@[::1]:9000", true, true, "user", "", "::1", 9000, "/"},
        {"http://h?q=1", true, false, "", "", "h", 80, "/?q=1"},
        {"127.0.0.1:8080/api", false},
        {"http://:@:8080/", false},
        {"http://h:99999/", false},
        {"http://h:8o/", false},
    };
    for (const auto& c : table) {
        auto url = parseActionUrl(c.url);
        ASSERT_EQ(url.ok(), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(url->hasUserInfo, c.userInfo) << c.url;
        EXPECT_EQ(url->user, c.user) << c.url;
        EXPECT_EQ(url->password, c.password) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->target, c.target) << c.url;
    }
    EXPECT_EQ(maskedUrl("https://svc:secret@127.0.0.1:7001/a"), "https://svc:***@127.0.0.1:7001/a");
    EXPECT_EQ(maskedUrl("http://:@127.0.0.1:8080/a"), "http://:@127.0.0.1:8080/a");
    EXPECT_EQ(maskedUrl("http://127.0.0.1/a@b"), "http://127.0.0.1/a@b");
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
