// The stored timer queue: its rows follow the queue while the setting is on and only then, the
// setting and the rows change together, and databases of earlier releases (opened, or restored
// from a backup) gain the table with their data kept.
#include "db/stored_timer_queue.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "db/backup_restore.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/statements.hpp"
#include "db/timers.hpp"
#include "platform/clock.hpp"
#include "platform/time_text.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using StoredTimerQueue = DbFixture;
using namespace std::chrono_literals;

const std::vector<StoredTimerEntry> kEntries = {
    {"Night_stop", "Hall", true, 1'900'000'020'000, 20},
    {"Day", "", false, std::nullopt, -1},  // the raw queue request's, never firing
    {"Night", "Hall", true, 1'900'000'000'000, 0},
};

std::int64_t rows(Database& db) {
    auto select = prepareOrDie(db, "SELECT count(*) FROM timerQueue");
    EXPECT_EQ(select.step(), Step::Row);
    return select.integer(0);
}

TEST_F(StoredTimerQueue, RowsFollowTheQueueOnlyWhileTheSettingIsOn) {
    EXPECT_FALSE(resumeTimersEnabled(database())) << "off by default";
    storeTimerQueue(database(), kEntries);
    EXPECT_EQ(rows(database()), 0) << "nothing is stored with the setting off";
    EXPECT_EQ(storedValue(keys::kResumeTimersAfterRestart), "<absent>") << "nor the setting written";

    setResumeTimers(database(), true, kEntries);
    EXPECT_TRUE(resumeTimersEnabled(database()));
    EXPECT_EQ(storedValue(keys::kResumeTimersAfterRestart), "true");
    EXPECT_EQ(getStoredTimerQueue(database()), kEntries) << "in queue order, every field kept";

    storeTimerQueue(database(), {kEntries[2], kEntries[0]});
    EXPECT_EQ(getStoredTimerQueue(database()), (std::vector<StoredTimerEntry>{kEntries[2], kEntries[0]}))
        << "a change replaces the rows whole";
    storeTimerQueue(database(), {});
    EXPECT_TRUE(getStoredTimerQueue(database()).empty());

    storeTimerQueue(database(), kEntries);
    setResumeTimers(database(), false, kEntries);
    EXPECT_FALSE(resumeTimersEnabled(database()));
    EXPECT_EQ(storedValue(keys::kResumeTimersAfterRestart), "false");
    EXPECT_EQ(rows(database()), 0) << "turning the setting off empties the table";
    storeTimerQueue(database(), kEntries);
    EXPECT_EQ(rows(database()), 0);

    createSetting(database(), keys::kResumeTimersAfterRestart, "yes");
    EXPECT_FALSE(resumeTimersEnabled(database())) << "only \"true\" turns it on";
}

// A database written before the table existed: the schema adds it at the next start and the
// data stays.
TEST_F(StoredTimerQueue, AnEarlierDatabaseOpensWithItsDataAndGainsTheTable) {
    Timer timer;
    timer.TimerId = "Hall";
    timer.Sec = 20;
    timer.RulesGroups = {{"Night", "Night", true, true}};
    createTimer(database(), timer);
    createSetting(database(), keys::kRulePrefix, "VY");
    dbExec(database(), "DROP TABLE timerQueue");

    createSchema(database());
    EXPECT_EQ(getTimer(database(), "Hall").RulesGroups.size(), 1u);
    EXPECT_EQ(getSetting(database(), keys::kRulePrefix), "VY");
    setResumeTimers(database(), true, kEntries);
    EXPECT_EQ(getStoredTimerQueue(database()), kEntries);
}

// A backup of an earlier release lacks the table; the restore makes it, and entries stored
// before the restore do not come back with it.
TEST_F(StoredTimerQueue, ARestoredOlderBackupGainsTheTable) {
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 10h));
    createSetting(database(), keys::kRulePrefix, "Backed up");
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    const std::string older =
        "nxrules_backup_" + platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false) + ".db";
    {
        auto file = Database::open(sqliteFileUri((platform::programPaths().backupDir / older).string()));
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)->exec("DROP TABLE timerQueue").ok());
    }
    setResumeTimers(database(), true, kEntries);

    ASSERT_TRUE(restoreDatabase(database(), older, clock).ok());
    EXPECT_EQ(getSetting(database(), keys::kRulePrefix), "Backed up");
    EXPECT_FALSE(resumeTimersEnabled(database())) << "the backup's settings";
    EXPECT_TRUE(getStoredTimerQueue(database()).empty());
    setResumeTimers(database(), true, kEntries);
    EXPECT_EQ(getStoredTimerQueue(database()), kEntries);
}

}  // namespace
}  // namespace vyrn::db
