#include <gtest/gtest.h>

#include <cstdlib>

#include "db/rule_groups.hpp"
#include "db/statements.hpp"
#include "db/timers.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using TimerStore = DbFixture;

Timer timer(std::string id, std::vector<std::string> groups) {
    Timer t;
    t.TimerId = std::move(id);
    t.Hr = 1;
    t.Min = 2;
    t.Sec = 3;
    t.Retrigger = true;
    for (std::size_t i = 0; i < groups.size(); ++i)
        t.RulesGroups.push_back({groups[i], groups[i], i % 2 == 0, i % 2 == 1});
    return t;
}

std::vector<std::string> groupNames(const Timer& t) {
    std::vector<std::string> out;
    for (const auto& g : t.RulesGroups)
        out.push_back(g.RuleGroup + (g.Start ? "+start" : "") + (g.Stop ? "+stop" : ""));
    return out;
}

std::int64_t count(Database& db, const std::string& sql) {
    auto select = prepareOrDie(db, sql);
    EXPECT_EQ(select.step(), Step::Row);
    return select.integer(0);
}

TEST_F(TimerStore, SavesReplaceRenamesMoveAndReadsKeepTheOrder) {
    createTimer(database(), timer("T1", {"Zeta", "Alpha", "Mid"}));
    createTimer(database(), timer("T1", {"Zeta", "Alpha"}));
    Timer read = getTimer(database(), "T1");
    EXPECT_EQ(read.TimerId, "T1");
    EXPECT_EQ(read.durationSeconds(), 3723);
    EXPECT_TRUE(read.Retrigger);
    EXPECT_EQ(groupNames(read), (std::vector<std::string>{"Zeta+start", "Alpha+stop"})) << "the second save only";
    EXPECT_EQ(count(database(), "SELECT count(*) FROM timer WHERE timerId = 'T1'"), 1);

    dbExec(database(), "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S', 'timer', 'T1')");
    dbExec(database(), "INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S', 'rulegroup', 'T1')");
    updateTimerScheduleTargets(database(), "T1", "T2");
    createTimer(database(), timer("T2", {"Alpha"}), "T1");
    EXPECT_TRUE(getTimer(database(), "T1").TimerId.empty());
    EXPECT_TRUE(getTimer(database(), "T1").RulesGroups.empty());
    EXPECT_EQ(count(database(), "SELECT count(*) FROM scheduleTarget WHERE targetType = 'timer' AND targetId = 'T2'"),
              1);
    EXPECT_EQ(
        count(database(), "SELECT count(*) FROM scheduleTarget WHERE targetType = 'rulegroup' AND targetId = 'T1'"), 1);

    createTimer(database(), timer("A0", {}));
    std::vector<std::string> names;
    for (const auto& t : getTimers(database())) names.push_back(t.TimerId + ":" + std::to_string(t.RulesGroups.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"A0:0", "T2:1"}));

    deleteTimer(database(), "T2");
    EXPECT_TRUE(getTimer(database(), "T2").TimerId.empty());
    EXPECT_EQ(count(database(), "SELECT count(*) FROM scheduleTarget WHERE targetType = 'timer'"), 0);
    EXPECT_EQ(count(database(), "SELECT count(*) FROM scheduleTarget"), 1) << "the schedule and its other target stay";
    EXPECT_EQ(count(database(), "SELECT count(*) FROM timerRuleGroup WHERE timerId = 'T2'"), 0);
}

TEST_F(TimerStore, OnlyGroupsWithMembersAreOfferedToTimers) {
    Profile empty;
    empty.ProfileId = "Empty";
    createProfile(database(), empty);
    for (const char* name : {"Night", "Day"}) {
        Profile p;
        p.ProfileId = name;
        records::EventRulesJson member;
        member.ID = "d0000000-0000-4000-8000-000000000001";
        member.VyrnActivated = true;
        p.Rules = {member};
        createProfile(database(), p);
    }
    std::vector<std::string> offered;
    for (const auto& g : getProfilesForTimers(database())) {
        offered.push_back(g.ID + "=" + g.RuleGroup + (g.Start || g.Stop ? "!" : ""));
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Day=Day", "Night=Night"}));
}

using BusyTimerStore = BusyDbFixture;

// Removing a timer's earlier rows may fail (a database held busy, a row that will not go): the
// failure is logged and the save or delete goes on instead of ending the process. Only a failed
// insert ends it.
TEST_F(BusyTimerStore, FailedDeletionsAreLoggedAndNotFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    createTimer(database(), timer("T1", {"A", "B"}));
    createTimer(database(), timer("T2", {"C"}));
    dbExec(database(),
           "CREATE TRIGGER keep BEFORE DELETE ON timerRuleGroup WHEN OLD.timerId = 'T1' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // In a child process first: a failure that ends the process must not end this one.
    EXPECT_EXIT(
        {
            createTimer(database(), timer("T1", {"D"}));
            deleteTimer(database(), "T1");
            auto holder = holdWriteLock();
            deleteTimer(database(), "T2");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a failed deletion ended the process";
    if (HasFailure()) return;

    testing::LogCapture log(platform::LogLevel::Error);
    createTimer(database(), timer("T1", {"D"}));
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error deleting timer\" err=refused timerId=T1")) << log.text();
    EXPECT_EQ(count(database(), "SELECT count(*) FROM timer WHERE timerId = 'T1'"), 1)
        << "the timer row is written afresh";
    EXPECT_EQ(groupNames(getTimer(database(), "T1")), (std::vector<std::string>{"A+start", "B+stop", "D+start"}))
        << "the groups that would not go stay beside the new one";

    log.clear();
    deleteTimer(database(), "T1");
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error deleting timer\" err=refused timerId=T1")) << log.text();
    EXPECT_TRUE(getTimer(database(), "T1").TimerId.empty()) << "the timer row goes all the same";

    log.clear();
    {
        auto holder = holdWriteLock();
        deleteTimer(database(), "T2");
    }
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error deleting timer\" err=")) << log.text();
    EXPECT_TRUE(log.contains("timerId=T2")) << log.text();
    EXPECT_EQ(getTimer(database(), "T2").TimerId, "T2") << "a delete refused by a busy database leaves the timer";
    deleteTimer(database(), "T2");
    EXPECT_TRUE(getTimer(database(), "T2").TimerId.empty());
}

}  // namespace
}  // namespace vyrn::db
