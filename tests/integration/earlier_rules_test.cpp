// Rules the program's earlier releases made on a lenient VMS carry keys their types do not
// declare. On a VMS that keeps to its contract they are still found by their comments and
// texts, renamed with bodies the VMS accepts, switched on and deleted.
#include <gtest/gtest.h>

#include <optional>

#include "automation/automation.hpp"
#include "automation/rule_sync.hpp"
#include "integration/nx_sim_fixture.hpp"
#include "nx/generic_events.hpp"
#include "nx/soft_triggers.hpp"
#include "support/earlier_rule_bodies.hpp"
#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

using Json = nlohmann::ordered_json;

// Each test gives its rule this ID and expects it again after the change, which shows that the
// rule was altered in place and not replaced by a new one.
constexpr const char* kRuleId = "e0e0e0e0-0000-4000-8000-000000000001";

class EarlierRules : public NxSimFixture {
protected:
    void SetUp() override {
        NxSimFixture::SetUp();
        // The optional delays construction until the base SetUp has run, because the object is
        // built on the fixture's database.
        automation_.emplace(database());
    }

    void addEarlier(const std::string& body) {
        auto added = sim_->addRule(Json::parse(body));
        // A refusal by the simulator fails the test with its error text. The assertion leaves only
        // this helper, not the calling test.
        ASSERT_TRUE(added) << added.error().text();
    }

    // Every rule-changing request since the last clear, each with what the VMS would store: the
    // strict simulator keeps nothing it refuses, so a rule that changed shows the request passed.
    std::vector<std::string> changes() const {
        std::vector<std::string> lines;
        for (const auto& line : requestLines()) {
            // Whatever is not a GET counts as a change, so an expected list of one PATCH also
            // rules out any extra POST or DELETE.
            if (!line.starts_with("GET ")) lines.push_back(line);
        }
        return lines;
    }

    std::optional<automation::Automation> automation_;  // the test's own
};

TEST_P(EarlierRules, TheCallbackRuleIsFoundAndSwitchedBackOn) {
    const std::string hardwareId = db::getSetting(database(), "HardwareID");
    Json rule = Json::parse(testing::earlierCallbackRule(kRuleId, hardwareId, "8080"));
    // The rule starts switched off so that the refresh has something to put right; its being on
    // afterwards can only come from the PATCH checked below.
    rule["enabled"] = false;
    ASSERT_TRUE(sim_->addRule(rule));

    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    auto callbacks = rulesWithComment(std::string(kSoftTriggerPrefix) + hardwareId);
    ASSERT_EQ(callbacks.size(), 1u) << "no second callback rule";
    EXPECT_EQ(callbacks[0]["id"], kRuleId);
    EXPECT_EQ(callbacks[0]["enabled"], true);
    // This update goes through the proxy prefix, while the renames in the other tests go straight
    // to /rest/v4.
    EXPECT_EQ(changes(), std::vector<std::string>{"PATCH " + proxyPrefix() + "rest/v4/events/rules/" + kRuleId});
}

TEST_P(EarlierRules, ASoftTriggerIsRenamedAndDeleted) {
    const std::string endpoint =
        "/proxy/https-insecure/{" + db::getSetting(database(), "HardwareID") + "}/rest/v4/events/generic";
    addEarlier(testing::earlierSoftTriggerRule(kRuleId, "e0e0e0e0-0000-4000-8000-0000000000ff", "Early",
                                               std::string(kModuleTimers), endpoint));
    testing::LogCapture capture;

    // The rename has to reach both the comment, by which the rule is found, and the trigger name
    // in its event. The module stored in the rule's body must survive it.
    updateSoftTriggerRules(vms(), "Early", "Late", kModuleTimers);
    EXPECT_TRUE(rulesWithComment("_vyrn_event_trigger_Early").empty());
    auto late = rulesWithComment("_vyrn_event_trigger_Late");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0]["id"], kRuleId);
    EXPECT_EQ(late[0]["event"]["triggerName"], "Late");
    EXPECT_EQ(softTriggerModule(softTriggerBody(late[0])), kModuleTimers);
    EXPECT_EQ(changes(), std::vector<std::string>{"PATCH /rest/v4/events/rules/" + std::string(kRuleId)});
    EXPECT_TRUE(capture.contains("Successfully updated profile notification rule via modern API"));
    // The body is taken from the latest request, so the PATCH has to be the last thing sent before
    // this point.
    const Json sent = Json::parse(sim_->requests().back().body);
    EXPECT_FALSE(sent["event"].contains("caption")) << "what its type does not declare is not sent back";
    EXPECT_FALSE(sent["action"].contains("users"));

    // The deletion uses the new name, so it also shows that the renamed rule can still be found.
    deleteSoftTriggerRules(vms(), "Late", kModuleTimers);
    EXPECT_TRUE(rulesWithComment("_vyrn_event_trigger_Late").empty());
}

TEST_P(EarlierRules, ANotificationRuleIsFoundRenamedAndDeleted) {
    addEarlier(testing::earlierNotificationRule(kRuleId, "schedule", "S_9"));
    testing::LogCapture capture;

    // With no former IDs given, the existing rule for S_9 is recognised and nothing is sent.
    createNxGenericEventHandler(vms(), "schedule", "S_9", {});
    EXPECT_TRUE(capture.contains("Event notification rule already exists, skipping creation"));
    EXPECT_TRUE(changes().empty());

    // The last argument names the former ID: the rule of S_9 becomes that of S_10, and no second
    // rule is created.
    createNxGenericEventHandler(vms(), "schedule", "S_10", {"S_9"});
    auto renamed = rulesWithComment("_vyrn_generic_event_S_10");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0]["id"], kRuleId);
    // The event source carries the same text as the comment, so both must change together.
    EXPECT_EQ(renamed[0]["event"]["source"]["value"], "_vyrn_generic_event_S_10");
    EXPECT_EQ(changes(), std::vector<std::string>{"PATCH /rest/v4/events/rules/" + std::string(kRuleId)});
    EXPECT_FALSE(Json::parse(sim_->requests().back().body)["event"].contains("devices"));

    deleteNxGenericEventRules(vms(), "schedule", "S_10");
    // The whole rule store is checked, not just the matching comment, so a leftover under the old
    // name would fail here too.
    EXPECT_TRUE(sim_->rules().empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, EarlierRules, ::testing::Values("6.1.2", "6.2.0"), versionTestName);

}  // namespace
}  // namespace vyrn::nx
