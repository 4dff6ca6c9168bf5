// Synchronising the rule table with a simulated VMS, keeping the callback rule alive, and
// applying rule groups, on the legacy and the modern rule API.
#include "automation/rule_sync.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "automation/automation.hpp"
#include "automation/rule_groups.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "integration/nx_sim_fixture.hpp"
#include "nx/soft_triggers.hpp"
#include "support/log_capture.hpp"

namespace vyrn::nx {
namespace {

using Json = nlohmann::ordered_json;

// The fixture stores a Port and builds one Automation over the test database, which most tests
// hand to refreshRules together with the VMS client. A test puts rules into the simulator,
// synchronises, and then compares two sides: the rule table, through storedIds or getRule, and the
// simulator, through rulesWithComment and enabledInSim. The suite runs once per version parameter,
// and legacy() picks the JSON field and the request form that go with it. Tests of groups
// synchronise first, because applying a group works from the members present in the rule table.
class RuleSync : public NxSimFixture {
protected:
    void SetUp() override {
        NxSimFixture::SetUp();
        db::createSetting(database(), "Port", "8181");
        // The optional delays construction to this point: a plain member would be built before
        // SetUp has run and so before the base has set up its part.
        automation_.emplace(database());
    }

    // The test's own: its callback rule creations are the ones the synchronisations share.
    std::optional<automation::Automation> automation_;

    bool legacy() const { return legacyRuleApi(); }
    // The callback rule is recognised by its comment, the soft trigger prefix followed by the
    // stored HardwareID. The setting is read on each call, so the result follows the database.
    std::string callbackComment() const {
        return std::string(kSoftTriggerPrefix) + db::getSetting(database(), "HardwareID");
    }

    // The two APIs store opposite flags. A missing field also reads differently: a legacy rule
    // without "disabled" counts as enabled, a modern one without "enabled" counts as disabled.
    bool enabledInSim(const Json& rule) const {
        return legacy() ? !rule.value("disabled", false) : rule.value("enabled", false);
    }

    // Sorting by ID makes the result comparable with a literal list, whatever order the rules were
    // added in.
    std::vector<std::string> storedIds() {
        std::vector<std::string> ids;
        auto select = database().prepare("SELECT ID FROM rule ORDER BY ID");
        while (select->step() == db::Step::Row) ids.push_back(select->text(0));
        return ids;
    }
};

// Deliberately in braces and upper case, unlike the other two. The table is expected to hold it as
// 1a2b3c4d-...-00000000000a, so this constant cannot be compared with a stored ID directly.
constexpr const char* kDoor = "{1A2B3C4D-0000-4000-8000-00000000000A}";
constexpr const char* kLight = "1a2b3c4d-0000-4000-8000-00000000000b";
constexpr const char* kSiren = "1a2b3c4d-0000-4000-8000-00000000000c";

TEST_P(RuleSync, RefreshStoresCommentedRulesAndKeepsOneEnabledCallbackRule) {
    addPlainRule(kDoor, "Front DOOR");
    addPlainRule(kLight, "Light", false);
    // The empty comment is the point of this rule: it stays out of the table, which leaves two
    // stored rules out of the three added here.
    addPlainRule(kSiren, "");

    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"1a2b3c4d-0000-4000-8000-00000000000a", kLight}));
    auto handlers = rulesWithComment(callbackComment());
    ASSERT_EQ(handlers.size(), 1u) << "the callback rule is created";
    EXPECT_TRUE(enabledInSim(handlers[0]));
    // Light was added switched off, so its stored state must come from the VMS and not from a
    // default.
    EXPECT_TRUE(db::getRule(database(), kLight).Disabled);

    // A second synchronisation finds it and creates nothing; the callback rule is never stored.
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    EXPECT_EQ(rulesWithComment(callbackComment()).size(), 1u);
    EXPECT_EQ(storedIds().size(), 2u);
}

TEST_P(RuleSync, CallbackRuleSwitchedOffOrDeletedInTheVmsComesBack) {
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    auto handlers = rulesWithComment(callbackComment());
    ASSERT_EQ(handlers.size(), 1u);
    // The whole rule is copied, one flag is flipped, and the copy goes back under the same id, so
    // the simulator ends up with a changed rule and not a second one.
    Json off = handlers[0];
    if (legacy()) {
        off["disabled"] = true;
    } else {
        off["enabled"] = false;
    }
    ASSERT_TRUE(sim_->addRule(off));
    // Confirms the starting point. Without it the test could pass although nothing had been
    // switched off.
    ASSERT_FALSE(enabledInSim(rulesWithComment(callbackComment())[0]));

    testing::LogCapture log;
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    auto lines = log.lines();
    // The message is expected exactly once for the one rule switched back on. The capture starts
    // after the first synchronisation, so lines from that one do not count.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) {
                          return l.find("level=ERROR msg=\"Vyrn Generic Event Handler is disabled, enabling it.\"") !=
                                 std::string::npos;
                      }),
        1);
    handlers = rulesWithComment(callbackComment());
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_TRUE(enabledInSim(handlers[0]));

    // The id is kept to tell a newly created rule from the old one, as both carry the same
    // comment.
    std::string oldId = handlers[0].value("id", "");
    ASSERT_TRUE(sim_->removeRule(oldId));
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    handlers = rulesWithComment(callbackComment());
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_NE(handlers[0].value("id", ""), oldId) << "a new rule";
}

TEST_P(RuleSync, RuleFilterMatchesCommentsWithoutRegardToCase) {
    addPlainRule(kDoor, "Front DOOR");
    addPlainRule(kLight, "it's a light");
    addPlainRule(kSiren, "Siren");
    struct Case {
        const char* prefix;
        std::vector<std::string> comments;
    };
    // The filter matches inside the comment and not just at its start, despite the setting's name:
    // "door" finds "Front DOOR". The "it's" case covers a filter text with an apostrophe, and an
    // empty filter lets the three rules through.
    for (const auto& c : std::vector<Case>{{"", {"Front DOOR", "it's a light", "Siren"}},
                                           {"door", {"Front DOOR"}},
                                           {"it's", {"it's a light"}},
                                           {"nothing", {}}}) {
        db::createSetting(database(), "rulePrefix", c.prefix);
        std::vector<std::string> got;
        for (const auto& rule : automation::synchronisedRules(vms(), *automation_).rules) {
            // The callback rule may be among the rules returned, so comments that begin with its
            // prefix are left out. A result of 0 from rfind with position 0 means "starts with".
            if (rule.Comment.rfind(kSoftTriggerPrefix, 0) != 0) got.push_back(rule.Comment);
        }
        EXPECT_EQ(got, c.comments) << "prefix " << c.prefix;
    }
}

TEST_P(RuleSync, ApplyingAGroupSendsOneStateChangePerMemberInCommentOrder) {
    // The letters set the comment order to Light, Door, Siren. That differs from the ID order
    // (Door, Light, Siren) and from the order in which the group lists its members (Siren, Door,
    // Light), so neither can pass for it.
    addPlainRule(kDoor, "b door", false);
    addPlainRule(kLight, "a light", true);
    addPlainRule(kSiren, "c siren", true);
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    db::Profile night;
    night.ProfileId = "Night";
    for (auto [id, enable] : {std::pair{kSiren, false}, std::pair{kDoor, true}, std::pair{kLight, false}}) {
        records::EventRulesJson rule;
        rule.ID = id;
        rule.VyrnActivated = true;
        rule.VyrnEnabled = enable;
        night.Rules.push_back(rule);
    }
    db::createProfile(database(), night);
    sim_->clearRequests();

    automation::enableProfile(vms(), database(), "Night");
    std::string hw = db::getSetting(database(), "HardwareID");
    std::vector<std::string> got;
    // Method, target and body are joined for the whole request log, so the comparison also fails
    // on an extra request, a read included.
    for (const auto& r : sim_->requests()) got.push_back(r.method + " " + r.target + " " + r.body);
    std::string door = "1a2b3c4d-0000-4000-8000-00000000000a";
    std::vector<std::string> expected;
    // The legacy API gets the inverse flag and the id in the body; the modern one gets the id in
    // the path and the plain flag. Switching Light off is "disabled":true in the first and
    // "enabled":false in the second.
    if (legacy()) {
        std::string path = "POST /proxy/https-insecure/{" + hw + "}/ec2/saveEventRule ";
        expected = {path + "{\"disabled\":true,\"id\":\"" + kLight + "\"}",
                    path + "{\"disabled\":false,\"id\":\"" + door + "\"}",
                    path + "{\"disabled\":true,\"id\":\"" + kSiren + "\"}"};
    } else {
        std::string path = "PATCH /proxy/https-insecure/{" + hw + "}/rest/v4/events/rules/";
        expected = {path + kLight + " {\"enabled\":false}", path + door + " {\"enabled\":true}",
                    path + kSiren + " {\"enabled\":false}"};
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(enabledInSim(rulesWithComment("a light")[0]));
    EXPECT_TRUE(enabledInSim(rulesWithComment("b door")[0]));

    // A group without members present in the table sends nothing.
    sim_->clearRequests();
    testing::LogCapture log;
    automation::enableProfile(vms(), database(), "Empty");
    EXPECT_TRUE(log.contains("msg=\"No rules found for profile\" profileName=Empty"));
    EXPECT_TRUE(sim_->requests().empty());
}

// A rule list that could not be read is not an empty one: the table, the groups' members and the
// VMS stay as they were, and no second callback rule is made.
TEST_P(RuleSync, AFailedReadKeepsTheTableAndCreatesNothing) {
    addPlainRule(kDoor, "Door");
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    db::Profile p;
    p.ProfileId = "G";
    records::EventRulesJson member;
    member.ID = kDoor;
    member.VyrnActivated = true;
    p.Rules = {member};
    db::createProfile(database(), p);
    const auto stored = storedIds();
    // Counted before the callback rule is removed below, hence the "- 1" in the check after the
    // loop.
    const auto simRules = sim_->rules().size();
    ASSERT_EQ(rulesWithComment(callbackComment()).size(), 1u);
    // The callback rule is gone from the VMS too: only a read that succeeds may bring it back.
    ASSERT_TRUE(sim_->removeRule(rulesWithComment(callbackComment())[0].value("id", "")));

    // Short limits keep the stalled and unreachable cases from holding up the test.
    setNxTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    struct Fault {
        const char* name;
        std::function<void(bool)> set;
    };
    const Fault faults[] = {
        {"500", [&](bool on) { sim_->setStatus500(on); }},
        {"garbage", [&](bool on) { sim_->setGarbage(on); }},
        {"stall", [&](bool on) { sim_->setStall(on); }},
        {"down", [&](bool on) { sim_->setDown(on); }},
    };
    for (const auto& fault : faults) {
        fault.set(true);
        sim_->clearRequests();
        // Both entry points must report the failure: refreshRules by its status, synchronisedRules
        // by a list not marked fresh.
        EXPECT_FALSE(automation::refreshRules(vms(), *automation_).ok()) << fault.name;
        EXPECT_FALSE(automation::synchronisedRules(vms(), *automation_).fresh) << fault.name;
        fault.set(false);
        EXPECT_EQ(storedIds(), stored) << fault.name;
        EXPECT_EQ(db::getProfileRules(database(), "G").size(), 1u) << fault.name;
        // Logging in to the VMS is itself a POST, so session requests are let through. Other
        // requests than reads would mean that a failed read led to a write.
        for (const auto& r : sim_->requests()) {
            EXPECT_TRUE(r.method == "GET" || r.target.find("login/sessions") != std::string::npos)
                << fault.name << ": " << r.method << " " << r.target;
        }
    }
    EXPECT_EQ(sim_->rules().size(), simRules - 1);

    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    EXPECT_EQ(rulesWithComment(callbackComment()).size(), 1u) << "recovered: exactly one callback rule";
    EXPECT_EQ(storedIds(), stored);
}

// Each synchronisation records its outcome by the automation's clock: a list read is the table's
// time and clears a failure; a failed read keeps the table and its time and records the failure.
TEST_P(RuleSync, EachSynchronisationRecordsItsTime) {
    using namespace std::chrono_literals;
    platform::ManualClock clock(platform::Clock::WallTime(1'800'000'000s));
    automation::Automation onClock(database(), clock);
    addPlainRule(kLight, "Light");
    ASSERT_TRUE(automation::refreshRules(vms(), onClock).ok());
    db::RuleTableSync sync = db::getRuleTableSync(database());
    EXPECT_EQ(sync.syncedAt, clock.wallNow());
    EXPECT_FALSE(sync.failedAt);

    const auto syncedAt = clock.wallNow();
    // Traced from a start T: the first synchronisation gives synced T. The failure at T+30 s
    // leaves synced T and sets failed T+30 s. The success at T+60 s gives synced T+60 s and an
    // empty failure. Without the steps the times would be equal and prove nothing.
    clock.advance(30s);
    sim_->setStatus500(true);
    EXPECT_FALSE(automation::refreshRules(vms(), onClock).ok());
    sim_->setStatus500(false);
    sync = db::getRuleTableSync(database());
    EXPECT_EQ(sync.syncedAt, syncedAt);
    EXPECT_EQ(sync.failedAt, clock.wallNow());
    EXPECT_EQ(db::getRule(database(), kLight).Comment, "Light");

    clock.advance(30s);
    ASSERT_TRUE(automation::refreshRules(vms(), onClock).ok());
    sync = db::getRuleTableSync(database());
    EXPECT_EQ(sync.syncedAt, clock.wallNow());
    EXPECT_FALSE(sync.failedAt);
}

TEST_P(RuleSync, SynchronisationsAtOnceCreateOneCallbackRule) {
    addPlainRule(kDoor, "Door");
    sim_->setDelay(std::chrono::milliseconds(150));  // the reads overlap
    std::vector<std::thread> syncs;
    for (int i = 0; i < 4; ++i) {
        syncs.emplace_back([this] {
            // Each thread has a client of its own but shares automation_, through which the
            // creations of the callback rule are coordinated.
            VmsClient client = VmsClient::fromSettings(database());
            EXPECT_TRUE(automation::refreshRules(client, *automation_).ok());
        });
    }
    for (auto& t : syncs) t.join();
    sim_->setDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(rulesWithComment(callbackComment()).size(), 1u);
    // One more synchronisation after the threads have ended must find that single rule and add
    // none.
    ASSERT_TRUE(automation::refreshRules(vms(), *automation_).ok());
    EXPECT_EQ(rulesWithComment(callbackComment()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Versions, RuleSync, ::testing::Values("5.1.5", "6.1.2", "6.2.0"), versionTestName);

}  // namespace
}  // namespace vyrn::nx
