// Notification rules of timers and schedules, and the generic events they wait for, against the
// simulated VMS of each API generation.
#include <gtest/gtest.h>

#include "integration/nx_sim_fixture.hpp"
#include "nx/generic_events.hpp"
#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

// Checks that timers and schedules get the notification rules they need in the VMS, that renaming
// and deleting touch the right ones, and that events are posted in the form those rules wait for.
// A rule is tied to its timer or schedule by a marker made from the ID, stored as the rule's
// comment and as the event source it filters on, while the caption tells the two kinds apart. The
// tests read the rules straight from the simulator and compare the exact list of requests, so an
// extra call fails them as well.
constexpr const char* kAlreadyExists = "Event notification rule already exists, skipping creation";

// Hides the two rule APIs from the tests. legacyRuleApi compares the version as text: "5.1.5"
// sorts before "6.1" and takes the legacy form, "6.1.1" does not.
class NotificationRules : public NxSimFixture {
protected:
    // Holds the ID but not the kind, so timer "X" and schedule "X" share one marker. A search by
    // marker alone can return rules of both.
    static std::string marker(const std::string& id) { return "_vyrn_generic_event_" + id; }

    // The caption and source a stored rule filters on, in either rule form.
    std::pair<std::string, std::string> captionAndSource(const nlohmann::ordered_json& rule) const {
        // A legacy rule keeps its condition as JSON text inside a string, which has to be parsed
        // first, and has the source under "resourceName".
        if (legacyRuleApi()) {
            auto condition = nested(rule, "eventCondition");
            return {condition.value("caption", ""), condition.value("resourceName", "")};
        }
        // The rule is const, so [] cannot add a missing key: event, caption and source must exist
        // in the rule. Only "value" has a fallback.
        return {rule["event"]["caption"].value("value", ""), rule["event"]["source"].value("value", "")};
    }

    std::string createRequest() const {
        // The legacy API saves new and changed rules through this same address, so there the
        // request line alone does not tell a creation from an update.
        return legacyRuleApi() ? "POST /ec2/saveEventRule" : "POST /rest/v4/events/rules";
    }
    std::string listRequest() const { return legacyRuleApi() ? "GET /ec2/getEventRules" : "GET /rest/v4/events/rules"; }
};

TEST_P(NotificationRules, CreatedOnceThenFound) {
    testing::LogCapture capture;
    createNxGenericEventHandler(vms(), "timer", "T1", {});
    auto rules = rulesWithComment(marker("T1"));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(captionAndSource(rules[0]), std::make_pair(std::string("timer"), marker("T1")));
    if (legacyRuleApi()) {
        EXPECT_EQ(rules[0]["actionType"], "showPopupAction");
    } else {
        EXPECT_EQ(rules[0]["action"]["type"], "desktopNotification");
        EXPECT_EQ(rules[0]["enabled"], true);
    }
    // The list request comes first because the existing rules decide whether anything is created.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{listRequest(), createRequest()}));
    EXPECT_FALSE(capture.contains(kAlreadyExists));

    // Saved again, also with its own ID as the "previous" one: found, nothing sent.
    for (const std::vector<std::string>& previous : {std::vector<std::string>{}, std::vector<std::string>{"T1"}}) {
        sim_->clearRequests();
        capture.clear();
        createNxGenericEventHandler(vms(), "timer", "T1", previous);
        EXPECT_EQ(requestLines(), std::vector<std::string>{listRequest()});
        EXPECT_TRUE(capture.contains(kAlreadyExists));
    }
    EXPECT_EQ(rulesWithComment(marker("T1")).size(), 1u);

    // A schedule of the same ID shares the marker but needs a rule of its own.
    createNxGenericEventHandler(vms(), "schedule", "T1", {});
    rules = rulesWithComment(marker("T1"));
    ASSERT_EQ(rules.size(), 2u);
    // Index 1 relies on the simulator listing rules in the order they were added, the timer's
    // before the schedule's.
    EXPECT_EQ(captionAndSource(rules[1]).first, "schedule");
}

// Four cases by which rules exist beforehand. A1 to B1 lists and rewrites the old rule; A2 to B2
// only lists, as the new rule is there; A3 to B3 lists and creates; A4 to B4 lists and rewrites,
// leaving two rules with the new marker.
TEST_P(NotificationRules, RenameCarriesTheOldRuleOver) {
    struct Case {
        std::string oldId, newId;
        bool oldRule, newRule;  // which rules exist before the save
    };
    for (const auto& c : std::vector<Case>{{"A1", "B1", true, false},
                                           {"A2", "B2", false, true},
                                           {"A3", "B3", false, false},
                                           {"A4", "B4", true, true}}) {
        SCOPED_TRACE(c.oldId + " -> " + c.newId);
        if (c.oldRule) createNxGenericEventHandler(vms(), "timer", c.oldId, {});
        if (c.newRule) createNxGenericEventHandler(vms(), "timer", c.newId, {});
        // The schedule of the old ID has the old marker too, but not the timer's caption.
        createNxGenericEventHandler(vms(), "schedule", c.oldId, {});
        // Read before the rename, after which the old marker no longer finds this rule. Index 0 is
        // the timer's because it was created ahead of the schedule's.
        std::string oldRuleId = c.oldRule ? rulesWithComment(marker(c.oldId))[0].value("id", "") : "";
        sim_->clearRequests();

        createNxGenericEventHandler(vms(), "timer", c.newId, {c.oldId});

        auto renamed = rulesWithComment(marker(c.newId));
        auto left = rulesWithComment(marker(c.oldId));
        ASSERT_EQ(left.size(), 1u) << "only the schedule's rule keeps the old marker";
        EXPECT_EQ(captionAndSource(left[0]), std::make_pair(std::string("schedule"), marker(c.oldId)));
        ASSERT_EQ(renamed.size(), c.oldRule && c.newRule ? 2u : 1u);
        for (const auto& rule : renamed) {
            EXPECT_EQ(captionAndSource(rule), std::make_pair(std::string("timer"), marker(c.newId)));
        }

        std::vector<std::string> want{listRequest()};
        if (c.oldRule) {
            // The kept ID shows that the old rule itself was changed, not deleted and replaced by
            // a new one.
            EXPECT_TRUE(std::any_of(renamed.begin(), renamed.end(), [&](const auto& rule) {
                return rule.value("id", "") == oldRuleId;
            })) << "rewritten in place";
            // Only the modern address contains the rule's ID, so for the legacy form the check
            // above is what proves which rule was written.
            want.push_back(legacyRuleApi() ? "POST /ec2/saveEventRule" : "PATCH /rest/v4/events/rules/" + oldRuleId);
        } else if (!c.newRule) {
            want.push_back(createRequest());
        }
        EXPECT_EQ(requestLines(), want);
    }
}

TEST_P(NotificationRules, DeleteRemovesOnlyTheRulesOfThatCaption) {
    createNxGenericEventHandler(vms(), "timer", "X", {});
    // Has the same marker as the timer's rule, so a deletion by marker alone would take it too.
    // The "Y" rule guards against one by caption alone.
    createNxGenericEventHandler(vms(), "schedule", "X", {});
    createNxGenericEventHandler(vms(), "timer", "Y", {});
    testing::LogCapture capture;

    deleteNxGenericEventRules(vms(), "timer", "X");
    auto left = rulesWithComment(marker("X"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(captionAndSource(left[0]).first, "schedule");
    EXPECT_EQ(rulesWithComment(marker("Y")).size(), 1u);
    EXPECT_TRUE(capture.contains("Completed deletion of event notification rules"));
    EXPECT_TRUE(capture.contains("totalDeleted=1"));

    // Drops the first deletion's lines, so the message expected next can only come from the second
    // call, which finds nothing and must leave the schedule's rule in place.
    capture.clear();
    deleteNxGenericEventRules(vms(), "timer", "X");
    EXPECT_TRUE(capture.contains("No event notification rules found to delete"));
    EXPECT_EQ(rulesWithComment(marker("X")).size(), 1u);
}

TEST_P(NotificationRules, NotificationIsPostedToTheVersionsPath) {
    const std::string path = legacyRuleApi() ? "api/createEvent" : "rest/v4/events/generic";
    testing::LogCapture capture;
    sendNxGenericEventNotification(vms(), "timer", "X", "start");

    auto requests = sim_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/" + path);
    // Compared as text, so the order of the keys counts as well as their values. The source equals
    // the marker the rules filter on.
    EXPECT_EQ(requests[0].body, R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_X"})");
    auto events = sim_->genericEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].path, path);
    EXPECT_EQ(events[0].caption, "timer");
    EXPECT_EQ(events[0].description, "start");
    EXPECT_EQ(events[0].source, "_vyrn_generic_event_X");
    EXPECT_TRUE(capture.contains("Event notification sent to NX"));

    // The capture still holds the first call's lines, but that call succeeded, so the error line
    // has to come from this one.
    sim_->setStatus500(true);
    sendNxGenericEventNotification(vms(), "schedule", "nightly", "execute");
    EXPECT_TRUE(capture.contains("level=ERROR msg=\"Failed to send event notification to NX\""));
}

TEST_P(NotificationRules, MissingPartsSendNothing) {
    testing::LogCapture capture;
    // Each of the three calls leaves out a different part: description, caption, ID. The empty
    // request list covers all the calls together, while each log check needs just one of them to
    // have written its message.
    sendNxGenericEventNotification(vms(), "timer", "X", "");
    sendNxGenericEventNotification(vms(), "", "X", "start");
    sendNxGenericEventNotification(vms(), "timer", "", "start");
    createNxGenericEventHandler(vms(), "", "X", {});
    createNxGenericEventHandler(vms(), "timer", "", {});
    EXPECT_TRUE(sim_->requests().empty());
    EXPECT_TRUE(sim_->genericEvents().empty());
    EXPECT_TRUE(capture.contains("sendNxGenericEventNotification: invalid parameters, returning"));
    EXPECT_TRUE(capture.contains("createNxGenericEventHandler: invalid parameters, returning"));
}

// Only 5.1.5 uses the legacy rule API; the other three take the modern branch in every helper.
INSTANTIATE_TEST_SUITE_P(Versions, NotificationRules, ::testing::Values("5.1.5", "6.1.1", "6.1.2", "6.2.0"),
                         versionTestName);

}  // namespace
}  // namespace vyrn::nx
