// The rule table, rule groups and lists in the database: the stores touch nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "db/lists.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "platform/utf8.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

class RuleStore : public DbFixture {
protected:
    void putRule(std::string_view id, std::string_view comment, bool disabled = false) {
        auto insert = database().prepare(
            "INSERT INTO rule (ID, comment, eventType, actionType, disabled) "
            "VALUES (?, ?, 'userDefinedEvent', 'showPopupAction', ?)");
        insert->bindAll(id, comment, disabled ? 1 : 0);
        ASSERT_TRUE(insert->run().ok());
    }
    void exec(const std::string& sql) { dbExec(database(), sql); }
    std::int64_t count(const std::string& sql) {
        auto select = database().prepare(sql);
        EXPECT_EQ(select->step(), Step::Row);
        return select->integer(0);
    }
    static EventRulesJson member(std::string id, bool include, bool enable) {
        EventRulesJson rule;
        rule.ID = std::move(id);
        rule.VyrnActivated = include;
        rule.VyrnEnabled = enable;
        return rule;
    }
    static std::vector<std::string> comments(const std::vector<EventRulesJson>& rules) {
        std::vector<std::string> out;
        for (const auto& r : rules) out.push_back(r.Comment);
        return out;
    }
};

constexpr const char* kId = "0b4c7f1e-2d3a-4e5f-8a9b-1c2d3e4f5a6b";
constexpr const char* kBracedUpper = "{0B4C7F1E-2D3A-4E5F-8A9B-1C2D3E4F5A6B}";

TEST_F(RuleStore, StoringAUnifiedRuleReplacesAnyRowWithTheSameCanonicalId) {
    UnifiedEventRule rule;
    rule.ID = kId;
    rule.Comment = "first";
    rule.Enabled = true;
    createDbRuleFromUnified(database(), rule);

    rule.ID = std::string("  ") + kBracedUpper;
    rule.Comment = "second";
    rule.Enabled = false;
    testing::LogCapture log;
    createDbRuleFromUnified(database(), rule);
    EXPECT_TRUE(log.contains("msg=\"Normalized unified rule ID\""));

    EXPECT_EQ(count("SELECT count(*) FROM rule"), 1);
    EventRulesJson stored = getRule(database(), kId);
    EXPECT_EQ(stored.ID, kId);
    EXPECT_EQ(stored.Comment, "second");
    EXPECT_TRUE(stored.Disabled);

    for (const char* empty : {"", "{}", "   "}) {
        rule.ID = empty;
        createDbRuleFromUnified(database(), rule);
    }
    EXPECT_EQ(count("SELECT count(*) FROM rule"), 1) << "empty IDs store nothing";
}

TEST_F(RuleStore, GetRuleFindsRowsStoredWithBracesOrCapitals) {
    putRule(kBracedUpper, "legacy row");
    for (const char* asked : {kId, kBracedUpper, "{0b4c7f1e-2d3a-4e5f-8a9b-1c2d3e4f5a6b}"}) {
        EventRulesJson rule = getRule(database(), asked);
        EXPECT_EQ(rule.ID, kId) << asked;
        EXPECT_EQ(rule.Comment, "legacy row") << asked;
        EXPECT_FALSE(rule.VyrnEnabled);
    }
    EXPECT_TRUE(getRule(database(), "no-such-rule").ID.empty());
}

TEST_F(RuleStore, CreateProfileStoresOnlyIncludedRulesWithTheirState) {
    putRule("r1", "Door");
    putRule("r2", "Alarm");
    putRule("r3", "Light");
    Profile p;
    p.ProfileId = "Night";
    p.ProfileName = "Night";
    p.Enable = 1;
    p.Rules = {member("R1", true, true), member("{r2}", true, false), member("r3", false, true),
               member("", true, true)};
    createProfile(database(), p);

    EXPECT_EQ(count("SELECT count(*) FROM profile"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM profile WHERE ruleID = 'r2'"), 1) << "stored canonical";
    EXPECT_EQ(count("SELECT enabled FROM profileState WHERE profileID = 'Night'"), 1);

    auto rules = getProfileRules(database(), "Night");
    ASSERT_EQ(comments(rules), (std::vector<std::string>{"Alarm", "Door"}));
    EXPECT_TRUE(rules[0].VyrnActivated);
    EXPECT_FALSE(rules[0].VyrnEnabled);
    EXPECT_TRUE(rules[1].VyrnEnabled);

    // Saving again replaces the members.
    p.Rules = {member("r3", true, true)};
    createProfile(database(), p);
    EXPECT_EQ(comments(getProfileRules(database(), "Night")), (std::vector<std::string>{"Light"}));
    EXPECT_EQ(count("SELECT count(*) FROM profileState"), 1);
}

TEST_F(RuleStore, MembersJoinTheRuleTableInCanonicalFormAndMissingRulesDropOut) {
    putRule("{AA-1}", "kept, stored braced");
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('G', 'aa-1', 1, 1)");
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('G', '{gone}', 1, 0)");
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('Other', 'aa-1', 1, 0)");
    exec("INSERT INTO profileState (profileName, profileID, enabled) VALUES ('G', 'G', 0)");

    auto rules = getProfileRules(database(), "G");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].ID, "aa-1");
    EXPECT_TRUE(rules[0].VyrnEnabled);

    // The link outlives its rule: the rule is a member again once the table has it.
    putRule("gone", "back again");
    EXPECT_EQ(getProfileRules(database(), "G").size(), 2u);
    EXPECT_TRUE(getProfileRules(database(), "nobody").empty());
}

TEST_F(RuleStore, ExchangeSortIgnoresCaseAndGroupsListByName) {
    std::vector<EventRulesJson> rules(3);
    rules[0].Comment = "beta";
    rules[1].Comment = "Alpha";
    rules[2].Comment = "alpha";
    sortRulesByComment(rules);
    EXPECT_EQ(rules[2].Comment, "beta");
    EXPECT_EQ(platform::toLowerUnicode(rules[0].Comment), "alpha");
    EXPECT_EQ(platform::toLowerUnicode(rules[1].Comment), "alpha");

    for (const char* name : {"night", "Day", "weekend", "Alarm"}) {
        Profile p;
        p.ProfileId = name;
        createProfile(database(), p);
    }
    std::vector<std::string> names;
    for (const auto& p : getProfiles(database())) {
        names.push_back(p.ProfileId);
        EXPECT_TRUE(p.ProfileName.empty());
        EXPECT_EQ(p.Enable, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alarm", "Day", "night", "weekend"}));
}

TEST_F(RuleStore, ContainsRulesetComparesCanonicalIds) {
    std::vector<EventRulesJson> list = {member("{ab}", false, false), member("CD", false, false)};
    struct Case {
        std::vector<EventRulesJson> list;
        const char* id;
        std::pair<bool, int> expected;
    };
    for (const auto& c : std::vector<Case>{{{}, "ab", {false, -1}},
                                           {list, "AB", {true, 0}},
                                           {list, " {cd} ", {true, 1}},
                                           {list, "ef", {false, -1}}}) {
        EXPECT_EQ(ContainsRuleset(c.list, c.id), c.expected) << c.id;
    }
}

TEST_F(RuleStore, RenameAndDeleteKeepTimersAndSchedulesInStep) {
    exec("INSERT INTO schedule (scheduleId, cronString) VALUES ('S1', '0 22 * * *')");
    exec("INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'rulegroup', 'Night')");
    exec("INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'timer', 'Night')");
    exec("INSERT INTO timer (timerId, hr, min, sec, retrigger) VALUES ('T1', 0, 5, 0, 0)");
    exec("INSERT INTO timerRuleGroup (timerId, ruleGroup, start, stop) VALUES ('T1', 'Night', 1, 0)");
    Profile p;
    p.ProfileId = "Nacht";
    createProfile(database(), p);

    updateProfileScheduleTargets(database(), "Night", "Nacht");
    updateProfileTimerRuleGroups(database(), "Night", "Nacht");
    EXPECT_EQ(count("SELECT count(*) FROM scheduleTarget WHERE targetId = 'Nacht' AND targetType = 'rulegroup'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM scheduleTarget WHERE targetId = 'Night' AND targetType = 'timer'"), 1)
        << "a timer target of the same name is not a rule group";
    EXPECT_EQ(count("SELECT count(*) FROM timerRuleGroup WHERE ruleGroup = 'Nacht'"), 1);

    deleteProfile(database(), "Nacht");
    EXPECT_EQ(count("SELECT count(*) FROM scheduleTarget WHERE targetType = 'rulegroup'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM timerRuleGroup"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM profileState"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM schedule"), 1) << "the schedule stays";
    EXPECT_EQ(count("SELECT count(*) FROM timer"), 1) << "the timer stays";
}

TEST_F(RuleStore, GetProfileOfAnUnknownNameKeepsTheName) {
    Profile p = getProfile(database(), "Unknown");
    EXPECT_EQ(p.ProfileId, "Unknown");
    EXPECT_TRUE(p.Rules.empty());
}

TEST_F(RuleStore, NamedListsComeOrderedByListThenValue) {
    exec("INSERT INTO lists (listName, value) VALUES ('b', '2'), ('a', 'z'), ('b', '1'), ('a', 'y')");
    std::vector<std::string> got;
    for (const auto& item : getAllListItems(database())) got.push_back(item.List + "=" + item.Value);
    EXPECT_EQ(got, (std::vector<std::string>{"a=y", "a=z", "b=1", "b=2"}));
}

// Readers never see a half-refilled rule table.
TEST_F(RuleStore, RefillIsSeenWholeByConcurrentReaders) {
    std::vector<UnifiedEventRule> rules(150);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        rules[i].ID = "rule-" + std::to_string(i);
        rules[i].Comment = "Rule " + std::to_string(i);
    }
    replaceRuleTable(database(), rules);
    std::atomic<bool> done = false;
    std::atomic<int> partial = 0;
    std::thread reader([&] {
        while (!done) {
            if (count("SELECT count(*) FROM rule") != 150) ++partial;
        }
    });
    for (int round = 0; round < 10; ++round) replaceRuleTable(database(), rules);
    done = true;
    reader.join();
    EXPECT_EQ(partial, 0);
}

}  // namespace
}  // namespace vyrn::db
