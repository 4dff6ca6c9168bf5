/*
 * Checks how schedules and their targets are saved, read, changed and deleted, above all what
 * remains stored when a statement fails. The failures are made in the database itself, by triggers
 * that refuse rows, dropped tables, a view that cannot be evaluated and a write lock held
 * elsewhere. Saves are judged by the raw rows of both tables, so an error in the read functions
 * cannot hide one in the save. Failures are judged by the log, since the store functions report
 * them there and let the process go on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "db/schedules.hpp"
#include "db/statements.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using ScheduleStore = DbFixture;

// Targets as "type:id"; a leading '-' marks one that is not included.
Schedule schedule(std::string id, std::string cron, std::int64_t skip, std::vector<std::string> targets) {
    // NextRun and ScheduledTime are left unset, as they are not part of what is saved.
    Schedule s;
    s.ScheduleId = std::move(id);
    s.CronString = std::move(cron);
    s.Skip = skip;
    for (std::string t : targets) {
        // "-rulegroup:Off" loses its dash and splits at the colon into type rulegroup and ID Off,
        // with include false. The loop works on copies, so the erase does not touch the list. Each
        // text needs its colon: without one, the whole text would become both type and ID.
        const bool include = !t.starts_with('-');
        if (!include) t.erase(0, 1);
        const auto colon = t.find(':');
        s.Targets.push_back({t.substr(0, colon), t.substr(colon + 1), include});
    }
    return s;
}

// The targets as read back, "type:id", with a '!' on any that is not marked included.
std::vector<std::string> targetNames(const Schedule& s) {
    // Only included targets are stored, so a '!' in the result means that a read failed to set the
    // flag.
    std::vector<std::string> out;
    for (const auto& t : s.Targets) out.push_back(t.TargetType + ":" + t.TargetId + (t.Include ? "" : "!"));
    return out;
}

// Every row of both tables, straight from SQL, in insertion order.
std::vector<std::string> storedRows(Database& db) {
    // All schedule rows come before all target rows, whichever schedule they belong to. Expected
    // lists have to be written in that order.
    std::vector<std::string> rows;
    auto schedules = prepareOrDie(db, "SELECT scheduleId, cronString, skip FROM schedule ORDER BY ID");
    forEachRow(db, schedules, [&](const Statement& row) {
        rows.push_back("schedule " + row.text(0) + " '" + row.text(1) + "' skip=" + std::to_string(row.integer(2)));
    });
    auto targets = prepareOrDie(db, "SELECT scheduleId, targetType, targetId FROM scheduleTarget ORDER BY ID");
    forEachRow(db, targets, [&](const Statement& row) {
        rows.push_back("target " + row.text(0) + " " + row.text(1) + ":" + row.text(2));
    });
    return rows;
}

// The arguments of one createSchedule call. oldScheduleId is empty for a plain save and holds the
// former name for a rename.
struct Save {
    Schedule schedule;
    std::string oldScheduleId;
};

// Each case runs its saves in order, and only the last one is judged, by the rows left in both
// tables and by the error it logs.
TEST_F(ScheduleStore, SavesReplaceRenameAndFailuresKeepWhatWasStored) {
    // Installed before the last save of a case, so the earlier saves succeed.
    const char* refuseBrokenSchedule =
        "CREATE TRIGGER refuse BEFORE INSERT ON schedule WHEN NEW.scheduleId = 'Broken' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // Both triggers act on inserts only, so a delete made earlier in the same save still goes
    // through. RAISE(ABORT) undoes just the refused statement, not the ones before it in the
    // transaction, so getting the old rows back depends on the save rolling back as a whole.
    const char* refuseBadTarget =
        "CREATE TRIGGER refuse BEFORE INSERT ON scheduleTarget WHEN NEW.targetId = 'Bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // rows is written in the format of storedRows. logged is the start of a record, up to "err=",
    // so the wording of the database's own message is not fixed.
    struct Case {
        const char* name;
        std::vector<Save> saves;
        const char* triggerBeforeLastSave;
        std::vector<std::string> rows;
        const char* logged;  // an error record the last save writes, or nullptr for none
    };
    // A replaced schedule is a new row: after the rename from Old to New, Keep is listed first
    // although it was saved second. The two kinds of refusal end differently: a refused schedule
    // row cancels the whole save, while a refused target costs only that target.
    const std::vector<Case> cases = {
        {"only included targets are stored, in the given order",
         {{schedule("S", "0 8 * * *", -1, {"timer:T9", "-rulegroup:Off", "rulegroup:Alpha"}), ""}},
         nullptr,
         {"schedule S '0 8 * * *' skip=-1", "target S timer:T9", "target S rulegroup:Alpha"},
         nullptr},
        {"a second save under the same name replaces the first",
         {{schedule("S", "0 8 * * *", 0, {"timer:A", "timer:B"}), ""},
          {schedule("S", "30 9 * * 1", 2, {"rulegroup:C"}), ""}},
         nullptr,
         {"schedule S '30 9 * * 1' skip=2", "target S rulegroup:C"},
         nullptr},
        {"a rename moves the rows to the new name",
         {{schedule("Old", "0 8 * * *", 0, {"timer:A"}), ""},
          {schedule("Keep", "0 9 * * *", 0, {"timer:K"}), ""},
          {schedule("New", "0 8 * * *", 1, {"rulegroup:B"}), "Old"}},
         nullptr,
         {"schedule Keep '0 9 * * *' skip=0", "schedule New '0 8 * * *' skip=1", "target Keep timer:K",
          "target New rulegroup:B"},
         nullptr},
        {"an old name equal to the new one is a plain save",
         {{schedule("S", "0 8 * * *", 0, {"timer:A"}), ""}, {schedule("S", "0 9 * * *", 0, {"timer:B"}), "S"}},
         nullptr,
         {"schedule S '0 9 * * *' skip=0", "target S timer:B"},
         nullptr},
        {"a refused schedule row leaves the schedule stored before",
         {{schedule("Broken", "0 8 * * *", 1, {"timer:A", "rulegroup:G"}), ""},
          {schedule("Broken", "0 9 * * *", 0, {"timer:B"}), ""}},
         refuseBrokenSchedule,
         {"schedule Broken '0 8 * * *' skip=1", "target Broken timer:A", "target Broken rulegroup:G"},
         "level=ERROR msg=\"Error creating schedule\" err="},
        {"a refused schedule row of a rename leaves the old name's rows",
         {{schedule("Old", "0 8 * * *", 0, {"timer:A"}), ""}, {schedule("Broken", "0 9 * * *", 0, {"timer:B"}), "Old"}},
         refuseBrokenSchedule,
         {"schedule Old '0 8 * * *' skip=0", "target Old timer:A"},
         "level=ERROR msg=\"Error creating schedule\" err="},
        {"a refused target is left out and the others are stored",
         {{schedule("S", "0 8 * * *", 0, {"timer:A", "rulegroup:Bad", "rulegroup:C"}), ""}},
         refuseBadTarget,
         {"schedule S '0 8 * * *' skip=0", "target S timer:A", "target S rulegroup:C"},
         "level=ERROR msg=\"Error creating schedule target\" err="},
    };
    for (const auto& c : cases) {
        // Both triggers are called refuse, so the one from an earlier case has to go before the
        // next can be created. IF EXISTS covers the cases that had none.
        dbExec(database(), "DELETE FROM schedule; DELETE FROM scheduleTarget; DROP TRIGGER IF EXISTS refuse");
        // Stops before the last save. Writing i + 1 < size instead of i < size - 1 avoids an
        // unsigned wrap for an empty list, though the last save below still needs each case to
        // have at least one.
        for (std::size_t i = 0; i + 1 < c.saves.size(); ++i)
            createSchedule(database(), c.saves[i].schedule, c.saves[i].oldScheduleId);
        if (c.triggerBeforeLastSave) dbExec(database(), c.triggerBeforeLastSave);
        // Starts after the earlier saves and takes errors only, so an empty log means that the
        // last save reported none.
        testing::LogCapture log(platform::LogLevel::Error);
        createSchedule(database(), c.saves.back().schedule, c.saves.back().oldScheduleId);
        EXPECT_EQ(storedRows(database()), c.rows) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.text();
        } else {
            EXPECT_EQ(log.text(), "") << c.name;
        }
    }
}

// Saved as B, C, A and read back by name. Within B the targets keep their given order, and the one
// marked as not included is gone for good, since it was never stored.
TEST_F(ScheduleStore, ReadsGiveNamesInOrderWithTheirIncludedTargets) {
    createSchedule(database(), schedule("B", "0 8 * * *", 3, {"timer:T2", "-timer:Gone", "rulegroup:G1"}));
    createSchedule(database(), schedule("C", "*/5 * * * *", -1, {"rulegroup:X"}));
    // A schedule without targets has to appear in the list all the same.
    createSchedule(database(), schedule("A", "0 0 1 1 *", 0, {}));

    std::vector<std::string> all;
    for (const auto& s : getSchedules(database())) {
        all.push_back(s.ScheduleId + " '" + s.CronString + "' " + std::to_string(s.Skip));
        for (const auto& t : targetNames(s)) all.push_back("  " + t);
    }
    EXPECT_EQ(all, (std::vector<std::string>{"A '0 0 1 1 *' 0", "B '0 8 * * *' 3", "  timer:T2", "  rulegroup:G1",
                                             "C '*/5 * * * *' -1", "  rulegroup:X"}));

    Schedule b = getSchedule(database(), "B");
    EXPECT_EQ(b.ScheduleId, "B");
    EXPECT_EQ(b.CronString, "0 8 * * *");
    EXPECT_EQ(b.Skip, 3);
    EXPECT_EQ(targetNames(b), (std::vector<std::string>{"timer:T2", "rulegroup:G1"}));
    EXPECT_TRUE(b.NextRun.empty() && b.ScheduledTime.empty()) << "run times are the automation layer's to fill";

    // A missing schedule is an ordinary answer, logged at debug level and returned with an empty
    // ScheduleId. The errors in the tests below are a different matter.
    testing::LogCapture log;
    Schedule missing = getSchedule(database(), "Missing");
    EXPECT_TRUE(missing.ScheduleId.empty());
    EXPECT_TRUE(missing.Targets.empty());
    EXPECT_TRUE(log.contains("level=DEBUG msg=\"Schedule not found\" scheduleId=Missing err=")) << log.text();
}

// A second schedule is stored alongside, so an update or delete that forgot its condition would
// show in Other.
TEST_F(ScheduleStore, SkipUpdatesAndDeletesTouchOnlyTheirSchedule) {
    createSchedule(database(), schedule("S", "0 8 * * *", 0, {"timer:A", "rulegroup:B"}));
    createSchedule(database(), schedule("Other", "0 9 * * *", 1, {"timer:O"}));

    updateScheduleSkip(database(), "S", 4);
    EXPECT_EQ(getSchedule(database(), "S").Skip, 4);
    // A negative skip is stored as it is, neither refused nor raised to 0.
    updateScheduleSkip(database(), "S", -1);
    EXPECT_EQ(getSchedule(database(), "S").Skip, -1);
    EXPECT_EQ(getSchedule(database(), "Other").Skip, 1);

    deleteSchedule(database(), "S");
    EXPECT_EQ(storedRows(database()),
              (std::vector<std::string>{"schedule Other '0 9 * * *' skip=1", "target Other timer:O"}));
}

// A read or delete that meets a broken database logs and carries on instead of ending the process.
TEST_F(ScheduleStore, FailuresOfReadsAndDeletesAreLoggedAndNotFatal) {
    createSchedule(database(), schedule("S", "0 8 * * *", 2, {"timer:A"}));
    // From here each statement on the targets fails while the schedule table stays readable, which
    // separates the two halves of every read and delete.
    dbExec(database(), "DROP TABLE scheduleTarget");
    testing::LogCapture log;

    Schedule s = getSchedule(database(), "S");
    EXPECT_EQ(s.ScheduleId, "S") << "the schedule comes back without its targets";
    EXPECT_EQ(s.Skip, 2);
    EXPECT_TRUE(s.Targets.empty());
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error getting schedule targets\" err=")) << log.text();

    log.clear();
    // The list treats the failure more strictly than the single read above: getSchedule returned S
    // without targets, getSchedules leaves S out.
    EXPECT_TRUE(getSchedules(database()).empty()) << "no schedule's targets are known";
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error getting schedule targets\" err=")) << log.text();

    log.clear();
    deleteSchedule(database(), "S");
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error deleting schedule targets\" err=")) << log.text();
    // The closing quote in the text matters: without it, the search would also find the message
    // about the targets.
    EXPECT_FALSE(log.contains("\"Error deleting schedule\"")) << "the schedule row goes all the same";
    // The delete is not all or nothing: the failed delete of the targets did not hold back the
    // schedule row.
    EXPECT_TRUE(getSchedule(database(), "S").ScheduleId.empty());

    dbExec(database(), "DROP TABLE schedule");
    log.clear();
    EXPECT_TRUE(getSchedules(database()).empty());
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error getting schedules\" err=")) << log.text();
    updateScheduleSkip(database(), "S", 1);
    EXPECT_TRUE(log.contains("level=ERROR msg=\"Error updating schedule skip\" err=")) << log.text();
}

// The line of the log that holds every one of the texts, or empty.
std::string lineWith(const testing::LogCapture& log, std::initializer_list<std::string_view> texts) {
    // The texts have to stand on the same line, which ties an error to its scheduleId. Searching
    // the whole log could join the message of one schedule with the ID of another.
    for (const auto& line : log.lines()) {
        if (std::all_of(texts.begin(), texts.end(), [&](auto text) { return line.find(text) != std::string::npos; }))
            return line;
    }
    return {};
}

// One schedule whose targets cannot be read is left out of the list, and the others are listed with
// theirs: a load of the scheduler keeps every other schedule firing.
TEST_F(ScheduleStore, UnreadableTargetsLeaveOutOnlyTheirSchedule) {
    createSchedule(database(), schedule("A", "0 8 * * *", 0, {"timer:T1", "rulegroup:G1"}));
    createSchedule(database(), schedule("Broken", "0 9 * * *", 0, {"rulegroup:G2"}));
    createSchedule(database(), schedule("C", "0 10 * * *", 1, {"rulegroup:G3"}));
    // The targets as a view over the stored rows that fails for Broken's rows alone.
    dbExec(database(), "ALTER TABLE scheduleTarget RENAME TO storedTarget");
    // json() fails on G2, which is not valid JSON, but CASE calls it for Broken's rows alone, and
    // the rest pass through unchanged. The table had to be renamed first so that the view could
    // take its name and the store's queries would meet it unawares.
    dbExec(database(),
           "CREATE VIEW scheduleTarget AS SELECT ID, scheduleId, targetType, "
           "CASE WHEN scheduleId = 'Broken' THEN json(targetId) ELSE targetId END AS targetId FROM storedTarget");
    testing::LogCapture log;

    std::vector<std::string> all;
    for (const auto& s : getSchedules(database())) {
        all.push_back(s.ScheduleId);
        for (const auto& t : targetNames(s)) all.push_back("  " + t);
    }
    // Broken fails between A and C in name order, so C shows that the listing goes on after the
    // failure.
    EXPECT_EQ(all, (std::vector<std::string>{"A", "  timer:T1", "  rulegroup:G1", "C", "  rulegroup:G3"}));
    EXPECT_NE(lineWith(log, {"level=ERROR msg=\"Error getting schedule targets\" err=", "scheduleId=Broken"}), "")
        << log.text();
    // The schedules that could be read must not be named in any error.
    EXPECT_EQ(lineWith(log, {"scheduleId=A"}), "");
    EXPECT_EQ(lineWith(log, {"scheduleId=C"}), "");

    // The same view read one schedule at a time: C is unaffected, and Broken gives its own row
    // with no targets.
    log.clear();
    EXPECT_EQ(targetNames(getSchedule(database(), "C")), std::vector<std::string>{"rulegroup:G3"});
    Schedule broken = getSchedule(database(), "Broken");
    EXPECT_EQ(broken.ScheduleId, "Broken") << "read alone, it comes back without its targets";
    EXPECT_TRUE(broken.Targets.empty());
    EXPECT_NE(lineWith(log, {"level=ERROR msg=\"Error getting schedule targets\" err=", "scheduleId=Broken"}), "")
        << log.text();
}

using BusyScheduleStore = BusyDbFixture;

// Another connection holds the write lock past the busy timeout: every write fails, is logged and
// leaves what was stored, and the process goes on.
TEST_F(BusyScheduleStore, WritesToADatabaseHeldBusyAreLoggedAndNotFatal) {
    // In this style the child process runs the test again from its start up to the death test, so
    // it stores its own schedule and takes its own lock. It reaches exit code 0 only if both saves
    // return.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    createSchedule(database(), schedule("S", "0 8 * * *", 1, {"timer:A"}));
    // Taken before the lock, as the state that the failed writes must leave behind.
    const std::vector<std::string> before = storedRows(database());
    // The lock lasts as long as this handle, until the reset further down.
    auto holder = holdWriteLock();
    ASSERT_TRUE(holder);
    // In a child process first: a save that ends the process must not end this one.
    EXPECT_EXIT(
        {
            createSchedule(database(), schedule("S", "0 9 * * *", 0, {"timer:B"}));
            createSchedule(database(), schedule("Renamed", "0 9 * * *", 0, {"timer:B"}), "S");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a save to a busy database ended the process";
    // If the child did not survive its saves, the same saves below would end this process and the
    // remaining tests with it.
    if (HasFailure()) return;

    testing::LogCapture log(platform::LogLevel::Error);
    createSchedule(database(), schedule("S", "0 9 * * *", 0, {"timer:B"}));
    // "locked" is part of SQLite's own message for a busy database, so this also shows that the
    // save failed for the intended reason and not some other.
    EXPECT_NE(lineWith(log, {"level=ERROR msg=\"Error creating schedule\" err=", "locked", "scheduleId=S"}), "")
        << log.text();
    log.clear();
    // A failed rename is logged under the new name, not the old one.
    createSchedule(database(), schedule("Renamed", "0 9 * * *", 0, {"timer:B"}), "S");
    EXPECT_NE(lineWith(log, {"level=ERROR msg=\"Error creating schedule\" err=", "scheduleId=Renamed"}), "")
        << log.text();
    log.clear();
    updateScheduleSkip(database(), "S", 5);
    EXPECT_NE(lineWith(log, {"msg=\"Error updating schedule skip\"", "scheduleId=S"}), "") << log.text();
    log.clear();
    // The two deletes are tried one after the other, and the second is not skipped when the first
    // fails, so each leaves its own record.
    deleteSchedule(database(), "S");
    EXPECT_NE(lineWith(log, {"msg=\"Error deleting schedule targets\"", "scheduleId=S"}), "") << log.text();
    EXPECT_NE(lineWith(log, {"msg=\"Error deleting schedule\"", "scheduleId=S"}), "") << log.text();

    // Released before the final checks, as the last save needs the write lock itself. The rows
    // must equal the first snapshot after two saves, a skip update and a delete have all failed.
    holder.reset();
    EXPECT_EQ(storedRows(database()), before) << "the schedule stored before is kept";
    createSchedule(database(), schedule("S", "0 9 * * *", 0, {"timer:B"}));
    EXPECT_EQ(storedRows(database()), (std::vector<std::string>{"schedule S '0 9 * * *' skip=0", "target S timer:B"}))
        << "saves work again once the lock is gone";
}

}  // namespace
}  // namespace vyrn::db
