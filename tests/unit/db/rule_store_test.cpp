// The rule table, rule groups and lists in the database: the stores touch nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "db/lists.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/schema.hpp"
#include "platform/utf8.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

// Sets up rows with direct SQL, so that a test can start from spellings and links the stores
// themselves would not write, and reads plain numbers back the same way.
class RuleStore : public DbFixture {
protected:
    // The ID is stored exactly as given, braces and capitals included. A failed ASSERT here
    // returns from this helper only, and the test goes on.
    void putRule(std::string_view id, std::string_view comment, bool disabled = false) {
        auto insert = database().prepare(
            "INSERT INTO rule (ID, comment, eventType, actionType, disabled) "
            "VALUES (?, ?, 'userDefinedEvent', 'showPopupAction', ?)");
        insert->bindAll(id, comment, disabled ? 1 : 0);
        ASSERT_TRUE(insert->run().ok());
    }
    void exec(const std::string& sql) { dbExec(database(), sql); }
    // Gives the first column of the first row, so it also reads a single stored value, such as the
    // enabled flag of a group. It uses EXPECT because a fatal assertion cannot stand in a function
    // that returns a value.
    std::int64_t count(const std::string& sql) {
        auto select = database().prepare(sql);
        EXPECT_EQ(select->step(), Step::Row);
        return select->integer(0);
    }
    // The two flags are independent: include decides whether createProfile stores a link at all,
    // and enable is the state kept on that link.
    static EventRulesJson member(std::string id, bool include, bool enable) {
        EventRulesJson rule;
        rule.ID = std::move(id);
        rule.VyrnActivated = include;
        rule.VyrnEnabled = enable;
        return rule;
    }
    // Keeps the order of the rules, so comparing the result checks the sorting as well as the
    // contents.
    static std::vector<std::string> comments(const std::vector<EventRulesJson>& rules) {
        std::vector<std::string> out;
        for (const auto& r : rules) out.push_back(r.Comment);
        return out;
    }
};

// One ID in two spellings. kBracedUpper normalizes to kId, so the tests can store one and ask for
// the other.
constexpr const char* kId = "0b4c7f1e-2d3a-4e5f-8a9b-1c2d3e4f5a6b";
constexpr const char* kBracedUpper = "{0B4C7F1E-2D3A-4E5F-8A9B-1C2D3E4F5A6B}";

// Saves the same rule twice under different spellings. Were the ID compared as text before
// normalizing, the second save would add a row instead of replacing the first.
TEST_F(RuleStore, StoringAUnifiedRuleReplacesAnyRowWithTheSameCanonicalId) {
    UnifiedEventRule rule;
    rule.ID = kId;
    rule.Comment = "first";
    rule.Enabled = true;
    createDbRuleFromUnified(database(), rule);

    // Differs from kId in white space, braces and case at once, so a match needs all three steps
    // of the normalization.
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

    // "{}" and the blanks become empty only once normalized, so the check for an empty ID has to
    // follow that step.
    for (const char* empty : {"", "{}", "   "}) {
        rule.ID = empty;
        createDbRuleFromUnified(database(), rule);
    }
    EXPECT_EQ(count("SELECT count(*) FROM rule"), 1) << "empty IDs store nothing";
}

// The stored row keeps its braces and capitals, yet the rule returned carries the canonical ID,
// whichever spelling was asked for.
TEST_F(RuleStore, GetRuleFindsRowsStoredWithBracesOrCapitals) {
    putRule(kBracedUpper, "legacy row");
    for (const char* asked : {kId, kBracedUpper, "{0b4c7f1e-2d3a-4e5f-8a9b-1c2d3e4f5a6b}"}) {
        EventRulesJson rule = getRule(database(), asked);
        EXPECT_EQ(rule.ID, kId) << asked;
        EXPECT_EQ(rule.Comment, "legacy row") << asked;
        // The enabled state belongs to a group's link, and no group is involved in this read.
        EXPECT_FALSE(rule.VyrnEnabled);
    }
    // A rule that is not there shows as an empty ID, which is what callers have to test for.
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
    // Only the first two are stored. r3 is enabled but not included, and the last is included but
    // has no ID, hence the two link rows counted below.
    p.Rules = {member("R1", true, true), member("{r2}", true, false), member("r3", false, true),
               member("", true, true)};
    createProfile(database(), p);

    EXPECT_EQ(count("SELECT count(*) FROM profile"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM profile WHERE ruleID = 'r2'"), 1) << "stored canonical";
    EXPECT_EQ(count("SELECT enabled FROM profileState WHERE profileID = 'Night'"), 1);

    auto rules = getProfileRules(database(), "Night");
    // Members come sorted by comment, not in the order given: Alarm is r2, stored as disabled, and
    // Door is r1, stored as enabled. The flags checked next follow that order.
    ASSERT_EQ(comments(rules), (std::vector<std::string>{"Alarm", "Door"}));
    EXPECT_TRUE(rules[0].VyrnActivated);
    EXPECT_FALSE(rules[0].VyrnEnabled);
    EXPECT_TRUE(rules[1].VyrnEnabled);

    // Saving again replaces the members.
    p.Rules = {member("r3", true, true)};
    createProfile(database(), p);
    EXPECT_EQ(comments(getProfileRules(database(), "Night")), (std::vector<std::string>{"Light"}));
    // The group's own row is replaced too, not added a second time.
    EXPECT_EQ(count("SELECT count(*) FROM profileState"), 1);
}

// Links and rules are matched by canonical ID, whichever side has the braces.
TEST_F(RuleStore, MembersJoinTheRuleTableInCanonicalFormAndMissingRulesDropOut) {
    putRule("{AA-1}", "kept, stored braced");
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('G', 'aa-1', 1, 1)");
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('G', '{gone}', 1, 0)");
    // The same rule in another group with the opposite state. G must still report it as enabled,
    // so the state has to come from G's own link.
    exec("INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('Other', 'aa-1', 1, 0)");
    exec("INSERT INTO profileState (profileName, profileID, enabled) VALUES ('G', 'G', 0)");

    // Only aa-1 comes back: its rule is stored as {AA-1}, while the link to {gone} finds no rule
    // and is passed over without being deleted.
    auto rules = getProfileRules(database(), "G");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].ID, "aa-1");
    EXPECT_TRUE(rules[0].VyrnEnabled);

    // The link outlives its rule: the rule is a member again once the table has it.
    putRule("gone", "back again");
    // The braced link {gone} now matches the rule stored as gone, so G has two members without
    // having been saved again.
    EXPECT_EQ(getProfileRules(database(), "G").size(), 2u);
    EXPECT_TRUE(getProfileRules(database(), "nobody").empty());
}

TEST_F(RuleStore, ExchangeSortIgnoresCaseAndGroupsListByName) {
    std::vector<EventRulesJson> rules(3);
    rules[0].Comment = "beta";
    rules[1].Comment = "Alpha";
    rules[2].Comment = "alpha";
    // Alpha and alpha are equal when case is ignored, and their order between themselves is left
    // open. The checks therefore lower both before comparing and fix only the place of beta.
    sortRulesByComment(rules);
    EXPECT_EQ(rules[2].Comment, "beta");
    EXPECT_EQ(platform::toLowerUnicode(rules[0].Comment), "alpha");
    EXPECT_EQ(platform::toLowerUnicode(rules[1].Comment), "alpha");

    // Created out of order, so the sorted list cannot come from the order of insertion.
    for (const char* name : {"night", "Day", "weekend", "Alarm"}) {
        Profile p;
        p.ProfileId = name;
        createProfile(database(), p);
    }
    std::vector<std::string> names;
    for (const auto& p : getProfiles(database())) {
        names.push_back(p.ProfileId);
        // Nothing but ProfileId was set on these groups, so the other two fields read back as
        // empty and 0.
        EXPECT_TRUE(p.ProfileName.empty());
        EXPECT_EQ(p.Enable, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alarm", "Day", "night", "weekend"}));
}

// The result is a pair of found and index, with -1 for not found. Both sides are normalized: "
// {cd} " matches the entry "CD" at index 1, and "AB" matches "{ab}" at index 0.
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

// A rename here is made of separate calls: the group is saved under its new name, then the
// schedule targets and the timer links are each moved from the old name. Leaving one out would
// keep rows that point to a name no longer used.
TEST_F(RuleStore, RenameAndDeleteKeepTimersAndSchedulesInStep) {
    exec("INSERT INTO schedule (scheduleId, cronString) VALUES ('S1', '0 22 * * *')");
    exec("INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'rulegroup', 'Night')");
    // Shares its ID with the rule group target above and differs only in type, so an update that
    // matched on the ID alone would change it too.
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

    // The rows under Nacht are there to delete only because the two updates moved them. The delete
    // clears the references to the group but not the schedule or timer that held them.
    deleteProfile(database(), "Nacht");
    EXPECT_EQ(count("SELECT count(*) FROM scheduleTarget WHERE targetType = 'rulegroup'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM timerRuleGroup"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM profileState"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM schedule"), 1) << "the schedule stays";
    EXPECT_EQ(count("SELECT count(*) FROM timer"), 1) << "the timer stays";
}

// An unknown group is no error and still returns with its ProfileId filled in, so that field does
// not tell whether the group exists. hasProfile answers that.
TEST_F(RuleStore, GetProfileOfAnUnknownNameKeepsTheName) {
    Profile p = getProfile(database(), "Unknown");
    EXPECT_EQ(p.ProfileId, "Unknown");
    EXPECT_TRUE(p.Rules.empty());
}

TEST_F(RuleStore, NamedListsComeOrderedByListThenValue) {
    // Out of order in both columns, so each of the two sort keys has something to do.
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
    // The table is filled once before the reader starts. Otherwise its first count could be 0 and
    // be taken for a half-done refill.
    replaceRuleTable(database(), rules, platform::systemClock().wallNow());
    std::atomic<bool> done = false;
    std::atomic<int> partial = 0;
    // Each refill writes the same 150 rules, so any other count means the reader saw the table
    // between the old rows going and the last new one arriving. The reader goes through the same
    // database() as the refills, not a connection of its own.
    std::thread reader([&] {
        while (!done) {
            if (count("SELECT count(*) FROM rule") != 150) ++partial;
        }
    });
    for (int round = 0; round < 10; ++round) replaceRuleTable(database(), rules, platform::systemClock().wallNow());
    // The reader loops until this is set, so it has to come before the join. The join in turn has
    // to come before partial is judged and before the variables the thread holds by reference go
    // out of scope.
    done = true;
    reader.join();
    EXPECT_EQ(partial, 0);
}

// The record of the last synchronisation: a refill sets its time and clears a failure, a failure
// keeps the time of the table's contents.
TEST_F(RuleStore, SynchronisationRecordFollowsRefillsAndFailures) {
    using namespace std::chrono_literals;
    // The odd 123 milliseconds show that times are stored to the millisecond: rounding to seconds
    // would change the texts below.
    const platform::Clock::WallTime t0(1'800'000'000'123ms);
    // Shows the record as "synced/failed" in milliseconds since the epoch, with "none" for a time
    // that is not set.
    auto record = [this] {
        RuleTableSync sync = getRuleTableSync(database());
        auto text = [](const std::optional<platform::Clock::WallTime>& when) {
            return when ? std::to_string(when->time_since_epoch() / 1ms) : std::string("none");
        };
        return text(sync.syncedAt) + "/" + text(sync.failedAt);
    };
    EXPECT_EQ(record(), "none/none");
    // A failure before any refill is recorded on its own, and the synchronised time stays unset.
    recordRuleSyncFailure(database(), t0);
    EXPECT_EQ(record(), "none/1800000000123");
    UnifiedEventRule rule;
    rule.ID = kId;
    rule.Comment = "Door";
    // Five seconds after t0 gives 1800000005123, and the earlier failure time is cleared in the
    // same step.
    replaceRuleTable(database(), {rule}, t0 + 5s);
    EXPECT_EQ(record(), "1800000005123/none");
    recordRuleSyncFailure(database(), t0 + 9s);
    EXPECT_EQ(record(), "1800000005123/1800000009123");
    EXPECT_EQ(getRule(database(), kId).Comment, "Door") << "a failure keeps the table";
    // A refill with no rules still counts as a synchronisation: it moves the time to t0 plus 12
    // seconds and clears the failure.
    replaceRuleTable(database(), {}, t0 + 12s);
    EXPECT_EQ(record(), "1800000012123/none");
    // Five writes have gone by, and the record is still a single row that is updated in place.
    EXPECT_EQ(count("SELECT count(*) FROM ruleSync"), 1);
}

// Unlike getProfileRules, the list of links does not need the rule to exist: gone-rule is listed
// though the rule table lacks it.
TEST_F(RuleStore, EveryLinkOfEveryGroupAndWhetherAGroupIsStored) {
    putRule(kId, "Door");
    Profile night;
    night.ProfileId = "Night";
    night.Rules = {member(kBracedUpper, true, true), member("gone-rule", true, false)};
    createProfile(database(), night);
    Profile day;
    day.ProfileId = "Day";
    day.Rules = {member(kId, true, false)};
    createProfile(database(), day);
    // A group without members gives no link, yet hasProfile has to find it, so the links alone
    // cannot decide whether a group is stored.
    Profile empty;
    empty.ProfileId = "Empty";
    createProfile(database(), empty);

    std::vector<std::string> links;
    for (const auto& l : getAllProfileLinks(database())) {
        links.push_back(l.Name + ":" + l.RuleID + ":" + std::to_string(l.Enable));
    }
    // Day comes first although it was saved after Night. The braced ID given for Night is listed
    // in canonical form.
    EXPECT_EQ(links, (std::vector<std::string>{"Day:" + std::string(kId) + ":0", "Night:" + std::string(kId) + ":1",
                                               "Night:gone-rule:0"}));
    EXPECT_TRUE(hasProfile(database(), "Night"));
    EXPECT_TRUE(hasProfile(database(), "Empty"));
    // Group names are matched with their case, unlike rule IDs.
    EXPECT_FALSE(hasProfile(database(), "night"));
    EXPECT_FALSE(hasProfile(database(), "Nobody"));
}

// A database an earlier version wrote has no synchronisation record: it opens with its rules and
// groups, the record is empty until the first synchronisation, and it can be written then.
TEST_F(RuleStore, ADatabaseOfAnEarlierVersionOpensWithItsData) {
    // Uses a database file of its own instead of the fixture's, because it has to control which
    // tables exist before the schema is created.
    testing::TempDir dir;
    const std::string uri = sqliteFileUri((dir.path() / "earlier.db").string());
    {
        auto opened = Database::open(uri);
        ASSERT_TRUE(opened) << opened.error().text();
        // Runs the current schema without the statements that mention ruleSync, which leaves a
        // database that lacks just that table.
        for (auto statement : kSchemaStatements) {
            if (statement.find("ruleSync") == std::string_view::npos) dbExec(**opened, statement);
        }
        dbExec(**opened,
               "INSERT INTO rule (ID, comment, eventType, actionType, disabled) "
               "VALUES ('" +
                   std::string(kId) + "', 'Door', 'userDefinedEvent', 'showPopupAction', 1)");
        dbExec(**opened, "INSERT INTO profileState (profileName, profileID, enabled) VALUES ('Night', 'Night', 0)");
        dbExec(**opened, "INSERT INTO profile (profileID, ruleID, activate, enable) VALUES ('Night', '" +
                             std::string(kId) + "', 1, 1)");
        // Closed before the file is opened again, so what follows reads what was really written to
        // disk.
        ASSERT_TRUE((*opened)->close().ok());
    }
    auto opened = Database::open(uri);
    ASSERT_TRUE(opened) << opened.error().text();
    Database& earlier = **opened;
    // Runs over tables that already exist and hold data: it has to add the missing table and leave
    // the others as they are.
    createSchema(earlier);
    EXPECT_EQ(getRule(earlier, kId).Comment, "Door");
    ASSERT_EQ(getProfileRules(earlier, "Night").size(), 1u);
    EXPECT_TRUE(getProfileRules(earlier, "Night")[0].VyrnEnabled);
    // Read before anything is recorded, to show that the new table starts empty and that an empty
    // table gives two unset times instead of an error.
    RuleTableSync sync = getRuleTableSync(earlier);
    EXPECT_FALSE(sync.syncedAt);
    EXPECT_FALSE(sync.failedAt);
    recordRuleSyncFailure(earlier, platform::Clock::WallTime(std::chrono::seconds(1'800'000'000)));
    EXPECT_TRUE(getRuleTableSync(earlier).failedAt);
    ASSERT_TRUE(earlier.close().ok());
}

}  // namespace
}  // namespace vyrn::db
