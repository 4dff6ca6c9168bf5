// The rules engine's contract: POST, PUT and PATCH of a rule whose event or action holds a field
// its type does not declare, or lacks a required one, are refused with 422 and change nothing.
#include "vms_sim/rule_contract.hpp"

#include <gtest/gtest.h>

#include "sim_harness.hpp"
#include "support/earlier_rule_bodies.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

// The program's three modern rules as its earlier releases wrote them.
const std::string kEarlierCallbackRule = testing::earlierCallbackRule("aaaaaaaa-0000-4000-8000-000000000001",
                                                                      "c3d4e5f6-0000-4000-8000-00000000abcd", "8080");
const std::string kEarlierSoftTriggerRule =
    testing::earlierSoftTriggerRule("aaaaaaaa-0000-4000-8000-000000000002", "bbbbbbbb-0000-4000-8000-000000000002",
                                    "T1", "timers", "/proxy/https-insecure/{hw}/rest/v4/events/generic");
const std::string kEarlierNotificationRule =
    testing::earlierNotificationRule("aaaaaaaa-0000-4000-8000-000000000003", "schedule", "S_9");

// The same rules with only the declared fields.
Json declaredOnly(const std::string& earlier) {
    Json rule = Json::parse(earlier);
    for (const char* part : {"event", "action"}) {
        Json& object = rule[part];
        const auto& types = std::string(part) == "event" ? eventTypeDeclarations() : actionTypeDeclarations();
        for (const auto& declaration : types) {
            if (declaration.type != object["type"].get<std::string>()) continue;
            Json kept = Json::object();
            for (const auto& [key, value] : object.items()) {
                bool declared = key == "type";
                for (auto field : declaration.fields) declared = declared || field == key;
                if (declared) kept[key] = value;
            }
            object = kept;
        }
    }
    return rule;
}

std::string refusalBody(const std::string& text) {
    return Json{{"error", "2"}, {"errorId", "invalidParameter"}, {"errorString", text}}.dump();
}

TEST(RuleContract, TheProgramsEarlierBodiesAreRefusedAndTheirDeclaredFieldsAccepted) {
    for (const char* version : {"6.1.2", "6.2.0"}) {
        SCOPED_TRACE(version);
        SimHarness h(optionsFor(version));
        ASSERT_TRUE(h.started);
        const std::string token = h.login();
        struct Case {
            std::string body;
            const char* field;  // the first undeclared one
        };
        for (const auto& c : {Case{kEarlierCallbackRule, "devices"}, Case{kEarlierSoftTriggerRule, "caption"},
                              Case{kEarlierNotificationRule, "devices"}}) {
            auto refused = h.request("POST", "/rest/v4/events/rules", c.body, token);
            EXPECT_EQ(refused.status, 422) << c.body;
            EXPECT_EQ(refused.body, refusalBody("Unexpected field \"" + std::string(c.field) + "\""));
            EXPECT_TRUE(h.sim.rules().empty()) << "nothing stored";
        }
        for (const auto& earlier : {kEarlierCallbackRule, kEarlierSoftTriggerRule, kEarlierNotificationRule}) {
            auto created = h.request("POST", "/rest/v4/events/rules", declaredOnly(earlier).dump(), token);
            EXPECT_EQ(created.status, 200) << created.body;
        }
        EXPECT_EQ(h.sim.rules().size(), 3u);
    }
}

// Each case is sent to a server holding one HTTP rule, `stored`.
TEST(RuleContract, PostPutAndPatchAreCheckedAgainstTheTypesDeclarations) {
    const std::string id = "cccccccc-0000-4000-8000-000000000001";
    const Json stored{{"id", id},
                      {"event", {{"type", "generic"}, {"source", {{"checkType", "containsKeywords"}, {"value", "s"}}}}},
                      {"action",
                       {{"type", "http"},
                        {"url", "http://127.0.0.1:1/"},
                        {"content", "{}"},
                        {"auth", {{"authType", "authBasicAndDigest"}}}}},
                      {"enabled", true},
                      {"comment", "stored"}};
    auto rule = [](Json event, Json action) { return Json{{"event", event}, {"action", action}}; };
    const Json generic{{"type", "generic"}};
    const Json notify{{"type", "desktopNotification"}};
    struct Case {
        const char* what;
        const char* method;  // PATCH and PUT go to the stored rule
        Json body;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"declared fields", "POST",
         rule({{"type", "motion"}, {"devices", {{"acceptAll", true}}}, {"state", "started"}},
              {{"type", "siteHttp"}, {"endpoint", "/x"}, {"content", "{}"}}),
         ""},
        {"undeclared event field", "POST", rule({{"type", "generic"}, {"users", Json::object()}}, notify),
         "Unexpected field \"users\""},
        {"undeclared action field", "POST", rule(generic, {{"type", "desktopNotification"}, {"url", "x"}}),
         "Unexpected field \"url\""},
        {"http without auth", "POST", rule(generic, {{"type", "http"}, {"url", "u"}, {"content", "c"}}),
         "Missing required field \"auth\""},
        {"siteHttp without endpoint", "POST", rule(generic, {{"type", "siteHttp"}, {"content", "c"}}),
         "Missing required field \"endpoint\""},
        {"required field null", "POST", rule(generic, {{"type", "siteHttp"}, {"endpoint", nullptr}, {"content", "c"}}),
         "Missing required field \"endpoint\""},
        {"event without a type", "POST", rule({{"state", "instant"}}, notify), "Missing required field \"type\""},
        {"unknown action type", "POST", rule(generic, {{"type", "teleport"}}), "Unknown action type \"teleport\""},
        {"event not an object", "POST", rule("generic", notify),
         "Invalid value of field \"event\": an object is expected"},
        {"PUT of a whole rule", "PUT", rule(generic, notify), ""},
        {"PUT keeps to the contract", "PUT", rule(generic, {{"type", "desktopNotification"}, {"devices", {}}}),
         "Unexpected field \"devices\""},
        {"PATCH of the state", "PATCH", {{"enabled", false}}, ""},
        {"PATCH of a declared field, type as stored", "PATCH", {{"event", {{"caption", {{"value", "c"}}}}}}, ""},
        {"PATCH of an undeclared field",
         "PATCH",
         {{"event", {{"devices", {{"acceptAll", true}}}}}},
         "Unexpected field \"devices\""},
        {"PATCH removing a required field",
         "PATCH",
         {{"action", {{"url", nullptr}}}},
         "Missing required field \"url\""},
        {"PATCH to another type checks against it",
         "PATCH",
         {{"action", {{"type", "desktopNotification"}, {"content", "c"}}}},
         "Unexpected field \"content\""},
        {"PATCH of a whole rule", "PATCH", declaredOnly(kEarlierCallbackRule), ""},
        {"PATCH of a whole earlier rule", "PATCH", Json::parse(kEarlierCallbackRule), "Unexpected field \"devices\""},
    };
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    const std::string token = h.login();
    for (const auto& c : cases) {
        for (const auto& left : h.sim.rules()) h.sim.removeRule(left["id"].get<std::string>());
        ASSERT_TRUE(h.sim.addRule(stored).ok());
        const Json before = h.sim.rules();
        const std::string target =
            std::string("/rest/v4/events/rules") + (std::string(c.method) == "POST" ? "" : "/" + id);
        auto reply = h.request(c.method, target, c.body.dump(), token);
        if (c.refusal.empty()) {
            EXPECT_EQ(reply.status, 200) << c.what << ": " << reply.body;
            continue;
        }
        EXPECT_EQ(reply.status, 422) << c.what;
        EXPECT_EQ(reply.body, refusalBody(c.refusal)) << c.what;
        EXPECT_EQ(h.sim.rules(), before) << c.what << ": nothing added or changed";
    }
}

// The demo site stands for rules made in the VMS's own client, which keeps to the contract.
TEST(RuleContract, TheDemoSitesRulesKeepToIt) {
    SimOptions options = optionsFor("6.2.0");
    options.seedDemo = true;
    auto state = makeSimState(options);
    ASSERT_TRUE(state) << state.error().text();
    ASSERT_FALSE(state->rules.all().empty());
    for (const auto& rule : state->rules.all()) {
        EXPECT_EQ(ruleRefusal(rule.body), std::nullopt) << rule.body.dump();
    }
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
