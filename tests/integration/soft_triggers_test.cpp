// Soft-trigger rules and the callback rule against the simulated VMS of each version that
// changes their form: 5.1.5 (legacy API), 6.1.1 (modern API, legacy soft triggers), 6.1.2
// (modern soft triggers posting to api/createEvent) and 6.2.0 (posting to rest/v4/events/generic).
#include "nx/soft_triggers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "integration/nx_sim_fixture.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

class SoftTriggers : public NxSimFixture {
protected:
    void SetUp() override {
        NxSimFixture::SetUp();
        if (HasFatalFailure()) return;
        hardwareId_ = db::getSetting(database(), "HardwareID");
    }

    std::string version() const { return GetParam(); }
    bool legacySoftTrigger() const { return version() < "6.1.2"; }

    static std::string comment(const std::string& id) { return "_vyrn_event_trigger_" + id; }

    // What a listed soft-trigger rule is for, in either shape: 6.1.1 lists the legacy rules the
    // program saves there in the rules-engine shape.
    struct TriggerView {
        std::string name;    // the button
        std::string body;    // what its action sends
        std::string target;  // where to: the legacy URL (with credentials) or the endpoint
    };
    static TriggerView viewOf(const nlohmann::ordered_json& rule) {
        if (rule.contains("eventType")) {
            auto params = nested(rule, "actionParams");
            return {nested(rule, "eventCondition").value("caption", ""), params.value("text", ""),
                    params.value("url", "")};
        }
        const auto& action = rule["action"];
        return {rule["event"].value("triggerName", ""), action.value("content", ""),
                action.value("url", action.value("endpoint", ""))};
    }

    std::string hardwareId_;
};

TEST_P(SoftTriggers, CreatedInTheVersionsForm) {
    auto answer = createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules);
    EXPECT_TRUE(answer.has_value());

    auto requests = sim_->requests();
    ASSERT_FALSE(requests.empty());
    const auto& sent = requests.back();
    EXPECT_EQ(sent.method, "POST");
    auto rule = nlohmann::ordered_json::parse(sent.body);
    EXPECT_EQ(rule["comment"], comment("Night"));
    const std::string eventPath = "proxy/https-insecure/{" + hardwareId_ + "}/";
    if (legacySoftTrigger()) {
        EXPECT_EQ(sent.target, proxyPrefix() + "ec2/saveEventRule");
        EXPECT_EQ(rule["eventType"], "softwareTriggerEvent");
        auto params = nested(rule, "actionParams");
        EXPECT_EQ(params["url"], "https://admin:vms-Admin-1@127.0.0.1:" + std::to_string(sim_->port()) + "/" +
                                     eventPath + "api/createEvent");
        EXPECT_EQ(params["text"],
                  "{\n\"caption\": \"eventRules\",\n\"description\": \"Night\",\n"
                  "\"source\": \"_vyrn_event_trigger_Night\"\n}");
        EXPECT_EQ(nested(rule, "eventCondition")["caption"], "Night");
    } else {
        EXPECT_EQ(sent.target, proxyPrefix() + "rest/v4/events/rules");
        EXPECT_EQ(rule["event"]["type"], "softTrigger");
        EXPECT_EQ(rule["event"]["triggerName"], "Night");
        EXPECT_EQ(rule["event"]["devices"], nlohmann::ordered_json({{"acceptAll", true}}));
        EXPECT_EQ(rule["action"]["type"], "siteHttp");
        EXPECT_EQ(rule["action"]["endpoint"],
                  "/" + eventPath + (version() == "6.1.2" ? "api/createEvent" : "rest/v4/events/generic"));
    }
    auto listed = rulesWithComment(comment("Night"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(viewOf(listed[0]).name, "Night");
}

TEST_P(SoftTriggers, CreatedTwiceDeletedTogether) {
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules));
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules));
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Nightly", {}, kModuleTimers));
    auto night = rulesWithComment(comment("Night"));
    ASSERT_EQ(night.size(), 2u);
    EXPECT_NE(night[0]["id"], night[1]["id"]);

    testing::LogCapture capture;
    deleteSoftTriggerRules(vms(), "Night", kModuleEventRules);
    EXPECT_TRUE(rulesWithComment(comment("Night")).empty());
    EXPECT_EQ(rulesWithComment(comment("Nightly")).size(), 1u) << "only the exact comment";
    EXPECT_TRUE(capture.contains("totalDeleted=2"));

    capture.clear();
    deleteSoftTriggerRules(vms(), "Night", kModuleEventRules);
    EXPECT_TRUE(capture.contains("No SoftTrigger rules found to delete"));
}

TEST_P(SoftTriggers, UpdateMovesTheRuleToTheNewId) {
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Early", {}, kModuleTimers));
    auto before = rulesWithComment(comment("Early"));
    ASSERT_EQ(before.size(), 1u);
    const std::string ruleId = before[0].value("id", "");
    sim_->clearRequests();
    testing::LogCapture capture;

    updateSoftTriggerRules(vms(), "Early", "Late", kModuleTimers);

    EXPECT_TRUE(rulesWithComment(comment("Early")).empty());
    auto after = rulesWithComment(comment("Late"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].value("id", ""), ruleId);
    auto lines = requestLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], legacySoftTrigger() ? "POST /ec2/saveEventRule" : "PATCH /rest/v4/events/rules/" + ruleId);
    TriggerView late = viewOf(after[0]);
    EXPECT_EQ(late.name, "Late");
    EXPECT_EQ(late.body, legacySoftTrigger()
                             ? "{\n\"caption\": \"timers\",\n\"description\": \"Late\",\n"
                               "\"source\": \"_vyrn_event_trigger_Late\"\n}"
                             : R"({"caption":"timers","description":"Late","source":"_vyrn_event_trigger_Late"})");
    EXPECT_EQ(late.target, viewOf(before[0]).target) << "credentials and endpoint left as they were";
    EXPECT_TRUE(capture.contains("Completed update of profile notification rules"));

    sim_->clearRequests();
    capture.clear();
    updateSoftTriggerRules(vms(), "Nobody", "Else", kModuleTimers);
    EXPECT_TRUE(capture.contains("No profile notification rules found to update"));
    EXPECT_EQ(requestLines().size(), 1u) << "only the rule list";
}

// A timer and a rule group may share a name, and so their buttons' comment: each keeps its own
// through the other's rename and delete.
TEST_P(SoftTriggers, ATimerAndARuleGroupOfOneNameKeepTheirOwnButtons) {
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules));
    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleTimers));
    ASSERT_EQ(rulesWithComment(comment("Night")).size(), 2u);
    auto modules = [&](const std::string& id) {
        std::vector<std::string> out;
        for (const auto& rule : rulesWithComment(comment(id))) out.push_back(softTriggerModule(softTriggerBody(rule)));
        return out;
    };

    updateSoftTriggerRules(vms(), "Night", "Late", kModuleTimers);
    EXPECT_EQ(modules("Night"), std::vector<std::string>{"eventRules"});
    EXPECT_EQ(modules("Late"), std::vector<std::string>{"timers"});

    ASSERT_TRUE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleTimers));
    deleteSoftTriggerRules(vms(), "Night", kModuleTimers);
    EXPECT_EQ(modules("Night"), std::vector<std::string>{"eventRules"});
    updateSoftTriggerRules(vms(), "Night", "Evening", kModuleEventRules);
    EXPECT_TRUE(modules("Night").empty());
    EXPECT_EQ(modules("Evening"), std::vector<std::string>{"eventRules"});
    deleteSoftTriggerRules(vms(), "Late", kModuleEventRules);
    EXPECT_EQ(modules("Late"), std::vector<std::string>{"timers"}) << "a timer's button, not a group's";
}

// Buttons already in the VMS, with the action texts earlier releases wrote: the legacy text, the
// modern content with the name put in unescaped (a name with quotes then leaves text that is not
// JSON) and the compact content of a rename. Each is found by its name and its module.
TEST_P(SoftTriggers, ButtonsOfEarlierReleasesAreToldApartByTheirModule) {
    const std::string name = R"(Say "hi")";
    auto unescaped = [](const std::string& module, const std::string& id) {
        return "{\n  \"caption\": \"" + module + "\",\n  \"description\": \"" + id +
               "\",\n  \"source\": \"_vyrn_event_trigger_" + id + "\"\n}";
    };
    struct Variant {
        const char* what;
        std::function<std::string(const std::string& module)> text;
    };
    const std::vector<Variant> variants = {
        {"legacy text", [&](const std::string& m) { return legacySoftTriggerText(softTriggerEventTexts(m, name)); }},
        {"modern content, name unescaped", [&](const std::string& m) { return unescaped(m, name); }},
        {"compact content of a rename",
         [&](const std::string& m) { return encodeJson(softTriggerEventTexts(m, name)); }},
    };
    // A button made by the program, then given the text as an earlier release wrote it.
    auto makeButton = [&](const std::string& module, const std::string& text) {
        ASSERT_TRUE(createVyrnSoftTrigger(vms(), name, {}, module));
        auto made = rulesWithComment(comment(name));
        ASSERT_EQ(made.size(), 1u);
        nlohmann::ordered_json rule = made[0];
        if (rule.contains("eventType")) {
            auto params = nested(rule, "actionParams");
            params["text"] = text;
            rule["actionParams"] = params.dump();
        } else {
            rule["action"]["content"] = text;
        }
        ASSERT_TRUE(sim_->addRule(rule));
        ASSERT_EQ(softTriggerBody(rulesWithComment(comment(name)).at(0)), text);
    };
    for (const auto& variant : variants) {
        for (std::string_view moduleName : {kModuleTimers, kModuleEventRules}) {
            const std::string module(moduleName);
            SCOPED_TRACE(std::string(variant.what) + ", " + module);
            const std::string other(module == kModuleTimers ? kModuleEventRules : kModuleTimers);
            makeButton(module, variant.text(module));
            if (HasFatalFailure()) return;
            deleteSoftTriggerRules(vms(), name, other);
            updateSoftTriggerRules(vms(), name, "Renamed", other);
            EXPECT_EQ(rulesWithComment(comment(name)).size(), 1u) << "another module's name";
            updateSoftTriggerRules(vms(), name, "Renamed", module);
            EXPECT_TRUE(rulesWithComment(comment(name)).empty());
            ASSERT_EQ(rulesWithComment(comment("Renamed")).size(), 1u);
            deleteSoftTriggerRules(vms(), "Renamed", module);
            EXPECT_TRUE(rulesWithComment(comment("Renamed")).empty());

            // The delete alone, on the text as it was written.
            makeButton(module, variant.text(module));
            if (HasFatalFailure()) return;
            deleteSoftTriggerRules(vms(), name, module);
            EXPECT_TRUE(rulesWithComment(comment(name)).empty());
        }
    }
}

TEST_P(SoftTriggers, CallbackRuleTakesThePortSetting) {
    struct Case {
        std::string port, hardwareId, expectedPort;
    };
    for (const auto& c : std::vector<Case>{{"", "hw-default", "8080"}, {"9123", "hw-custom", "9123"}}) {
        SCOPED_TRACE(c.hardwareId);
        db::createSetting(database(), "Port", c.port);
        sim_->clearRequests();
        createVyrnSoftTriggerHandler(vms(), "_vyrn_event_trigger_", c.hardwareId);

        auto requests = sim_->requests();
        ASSERT_FALSE(requests.empty());
        auto rules = rulesWithComment(comment(c.hardwareId));
        if (legacyRuleApi()) {
            EXPECT_EQ(requests.back().target, proxyPrefix() + "ec2/saveEventRule");
            ASSERT_EQ(rules.size(), 1u);
            EXPECT_EQ(rules[0]["actionType"], "execHttpRequestAction");
            EXPECT_EQ(nested(rules[0], "actionParams")["url"],
                      "http://:@127.0.0.1:" + c.expectedPort + "/api/v1/?callback");
            EXPECT_EQ(nested(rules[0], "eventCondition")["resourceName"], "_vyrn_event_trigger_");
        } else {
            EXPECT_EQ(requests.back().target, proxyPrefix() + "rest/v4/events/rules");
            ASSERT_EQ(rules.size(), 1u);
            EXPECT_EQ(rules[0]["action"]["type"], "http");
            EXPECT_EQ(rules[0]["action"]["url"], "http://127.0.0.1:" + c.expectedPort + "/api/v1/?callback");
            EXPECT_EQ(rules[0]["event"]["source"]["value"], "_vyrn_event_trigger_");
        }
    }
}

TEST_P(SoftTriggers, NothingIsSentWithoutAnId) {
    testing::LogCapture capture;
    EXPECT_FALSE(createVyrnSoftTrigger(vms(), "", {}, kModuleEventRules));
    db::createSetting(database(), "HardwareID", "");
    EXPECT_FALSE(createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules));
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_TRUE(capture.contains("createVyrnEvent: calldata is empty, returning nil"));
}

TEST_P(SoftTriggers, NoPasswordReachesTheLog) {
    // Logged in already; the stored password only goes into the soft trigger's URL from here on.
    const std::string password = "se cr@t";
    db::createSetting(database(), "Password", password);
    testing::LogCapture capture;

    createVyrnSoftTrigger(vms(), "Night", {}, kModuleEventRules);
    createVyrnSoftTriggerHandler(vms(), "_vyrn_event_trigger_", hardwareId_);
    updateSoftTriggerRules(vms(), "Night", "Day", kModuleEventRules);

    if (legacySoftTrigger()) {
        auto requests = sim_->requests();
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) {
            return r.body.find("admin:se+cr%40t@127.0.0.1") != std::string::npos;
        })) << "the VMS needs the credentials";
        EXPECT_TRUE(capture.contains("createVyrnEvent (Legacy)"));
        EXPECT_TRUE(capture.contains("admin:xxxxx@127.0.0.1"));
        EXPECT_TRUE(capture.contains("Return (Legacy)")) << "the answer echoes the URL, masked too";
        EXPECT_TRUE(capture.contains("Successfully updated profile notification rule via legacy API"));
    }
    for (const std::string& secret :
         {password, std::string("se+cr%40t"), std::string("cr%40t"), std::string("cr@t"), sim_->adminPassword()}) {
        EXPECT_FALSE(capture.contains(secret)) << secret;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SoftTriggers, ::testing::Values("5.1.5", "6.1.1", "6.1.2", "6.2.0"),
                         versionTestName);

}  // namespace
}  // namespace vyrn::nx
