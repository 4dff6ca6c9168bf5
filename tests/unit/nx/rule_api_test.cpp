// The rule API a client chooses from its version, and the requests each form sends, over a
// scripted transport.
#include "nx/rule_api.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/settings.hpp"
#include "nx/soft_trigger_rules.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::nx {
namespace {

using testing::FakeVms;
using testing::reply;

constexpr const char* kHw = "e3c2a1b0-0000-4000-8000-000000000001";

VmsSettings settingsOf(std::string version) {
    VmsSettings s;
    s.BearerToken = "vms-token";
    s.NxVersion = std::move(version);
    s.HardwareID = kHw;
    return s;
}

struct Sent {
    std::string method, target, body;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sentBy(const FakeVms& fake) {
    std::vector<Sent> sent;
    for (const auto& r : fake.requests()) sent.push_back({r.method, r.target, r.body});
    return sent;
}

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.method << " " << s.target << " " << s.body;
}

EventRulesJson newLegacyRule() {
    EventRulesJson rule;
    rule.ID = "n1";
    rule.Comment = "made";
    return rule;
}

ModernEventRule newModernRule() {
    ModernEventRule rule;
    rule.ID = "n1";
    rule.Comment = "made";
    return rule;
}

using RuleApiTest = db::DbFixture;

TEST_F(RuleApiTest, EachFormSendsItsOwnRequests) {
    const std::string proxy = "/proxy/https-insecure/{" + std::string(kHw) + "}/";
    // A rule of no type writes every record that is always written.
    const std::string kNewModern = R"({"id":"n1","event":{"caption":{},"description":{},"devices":{},"source":{},)"
                                   R"("users":{}},"action":{"users":{}},"comment":"made"})";
    const std::string legacyListed =
        R"([{"comment":"_vyrn_event_trigger_Old","eventCondition":"{\"caption\":\"Old\",\"metadata\":{}}","id":"r1"}])";
    const std::string modernListed =
        R"([{"id":"r1","event":{"type":"softTrigger","triggerName":"Old"},)"
        R"("action":{"type":"siteHttp"},"enabled":true,"comment":"_vyrn_event_trigger_Old"}])";
    struct Case {
        const char* version;
        std::string listed;  // the VMS's rule list
        const char* name;
        const char* genericEvents;
        std::vector<Sent> want;
    };
    const Case cases[] = {
        {"5.1.5",
         legacyListed,
         "Legacy",
         "api/createEvent",
         {{"GET", "/ec2/getEventRules", ""},
          {"POST", "/ec2/saveEventRule",
           R"({"comment":"_vyrn_event_trigger_New","eventCondition":"{\"caption\":\"New\",\"metadata\":{}}","id":"r1"})"},
          {"POST", "/ec2/saveEventRule", R"({"comment":"made","id":"n1"})"},
          {"POST", proxy + "ec2/saveEventRule", R"({"comment":"made","id":"n1"})"},
          {"POST", proxy + "ec2/saveEventRule", R"({"disabled":true,"id":"r1"})"},
          {"POST", proxy + "ec2/saveEventRule", R"({"disabled":false,"id":"r1"})"},
          {"POST", "/ec2/removeEventRule", R"({"id":"r1"})"}}},
        {"6.2.0",
         modernListed,
         "Modern",
         "rest/v4/events/generic",
         {{"GET", "/rest/v4/events/rules", ""},
          {"PATCH", "/rest/v4/events/rules/r1",
           R"({"id":"r1","event":{"devices":{},"type":"softTrigger","triggerName":"New","users":{}},)"
           R"("action":{"type":"siteHttp"},"enabled":true,"comment":"_vyrn_event_trigger_New"})"},
          {"POST", "/rest/v4/events/rules", kNewModern},
          {"POST", proxy + "rest/v4/events/rules", kNewModern},
          {"PATCH", proxy + "rest/v4/events/rules/r1", R"({"enabled":false})"},
          {"PATCH", proxy + "rest/v4/events/rules/r1", R"({"enabled":true})"},
          {"DELETE", "/rest/v4/events/rules/r1", ""}}},
    };
    for (const auto& c : cases) {
        FakeVms fake;
        fake.answerWith([&](const http::HttpsRequest& request) {
            return reply(200, request.method == "GET" ? c.listed : std::string("{}"));
        });
        VmsClient vms = fake.client(database(), settingsOf(c.version));
        const VmsRules rules = vms.rules();
        EXPECT_EQ(rules.name(), c.name);
        EXPECT_EQ(rules.genericEventPath(), c.genericEvents) << c.version;

        auto listed = rules.list();
        ASSERT_TRUE(listed.ok()) << c.version;
        ASSERT_EQ(listed->size(), 1u) << c.version;
        EXPECT_EQ((*listed)[0].rule.ID, "r1");
        EXPECT_EQ((*listed)[0].rule.EventTriggerName, "Old") << "the unified view of " << c.version;
        RuleEdit moved;
        moved.comment = "_vyrn_event_trigger_New";
        moved.triggerName = "New";
        EXPECT_TRUE(rules.save((*listed)[0], moved).body);
        const NewRule made{newLegacyRule, newModernRule};
        auto direct = rules.create(made, RulePath::Direct);
        EXPECT_EQ(direct.reply.body, "{}");
        EXPECT_EQ(direct.body, c.want[2].body) << "what was sent is handed back for the log";
        rules.create(made, RulePath::LocalServer);
        rules.setEnabled("r1", false);
        rules.setEnabled("r1", true);
        EXPECT_TRUE(rules.remove("r1").ok());
        rules.setEnabled("", true);  // no ID: nothing is sent
        EXPECT_EQ(sentBy(fake), c.want) << c.version;
    }
}

TEST_F(RuleApiTest, FailuresAreErrorsAndARuleIsSavedOnlyThroughTheFormThatListedIt) {
    for (const char* version : {"5.1.5", "6.2.0"}) {
        FakeVms fake;  // no answer at all
        VmsClient vms = fake.client(database(), settingsOf(version));
        EXPECT_FALSE(vms.rules().list().ok()) << "no answer is a failed read, not an empty list: " << version;
        EXPECT_FALSE(vms.rules().remove("r1").ok()) << version;
        fake.answerWith([](const http::HttpsRequest&) { return reply(200, R"({"not":"a list"})"); });
        EXPECT_FALSE(vms.rules().list().ok()) << "a body that does not decode is a failed read: " << version;
    }
    // 6.1.1 lists modern rules but makes legacy soft triggers: a rule the one listed is refused by
    // the other, and nothing is sent.
    FakeVms fake;
    VmsClient vms = fake.client(database(), settingsOf("6.1.1"));
    const ListedRule modern{UnifiedEventRule{}, ModernEventRule{}};
    const ListedRule legacy{UnifiedEventRule{}, EventRulesJson{}};
    testing::LogCapture log;
    EXPECT_FALSE(vms.softTriggerRules().save(modern, RuleEdit{"c", {}, {}, {}, {}}).body);
    EXPECT_FALSE(vms.rules().save(legacy, RuleEdit{"c", {}, {}, {}, {}}).body);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Rule not saved: it was not read through the legacy API\""));
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Rule not saved: it was not read through the modern API\""));
}

TEST_F(RuleApiTest, TheFormsAreChosenOncePerClient) {
    // Choosing asks the version gates, which log each comparison: every later use asks none.
    auto comparisons = [](const testing::LogCapture& log) {
        int n = 0;
        for (const auto& line : log.lines()) n += line.find("NX version comparison") != std::string::npos ? 1 : 0;
        return n;
    };
    FakeVms fake;
    VmsClient vms = fake.client(database(), settingsOf("6.1.1"));
    testing::LogCapture log;
    EXPECT_EQ(vms.rules().name(), "Modern");
    const int chosen = comparisons(log);
    EXPECT_GT(chosen, 0);
    EXPECT_EQ(vms.softTriggerRules().name(), "Legacy");
    EXPECT_EQ(vms.rules().name(), "Modern");
    EXPECT_EQ(vms.getUsersApiEndpoint(), "rest/v2/users");
    EXPECT_TRUE(vms.generation().adminsByGroups);
    EXPECT_EQ(comparisons(log), chosen);
    EXPECT_TRUE(fake.requests().empty()) << "choosing asks nothing of the VMS";
}

TEST_F(RuleApiTest, AnUnknownVersionTakesTheOldestFormsAndSaysSoAtEachUse) {
    FakeVms fake;
    VmsClient vms = fake.client(database(), settingsOf(""));
    auto warnings = [](const testing::LogCapture& log) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.find("level=WARN msg=\"Could not determine NX server version\"") != std::string::npos ? 1 : 0;
        return n;
    };
    testing::LogCapture log;
    db::createSetting(database(), "nxstatus", "Connected");
    EXPECT_EQ(vms.rules().name(), "Legacy");
    EXPECT_EQ(vms.softTriggerRules().name(), "Legacy");
    EXPECT_EQ(vms.getLoginSessionsEndpoint(), "rest/v2/login/sessions");
    EXPECT_FALSE(vms.generation().softTriggersPostGenericEvents);
    EXPECT_EQ(warnings(log), 4);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");

    // A known version says nothing.
    log.clear();
    VmsClient known = fake.client(database(), settingsOf("6.2.0"));
    EXPECT_EQ(known.rules().name(), "Modern");
    EXPECT_EQ(warnings(log), 0);
}

}  // namespace
}  // namespace vyrn::nx
