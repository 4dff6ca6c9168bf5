// A restore replaces the scheduler's schedules with the restored database's; a failed one leaves
// both as they were.
#include "automation/restore_with_schedules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/automation.hpp"
#include "db/backup_files.hpp"
#include "db/backup_restore.hpp"
#include "db/schedules.hpp"
#include "db/stored_timer_queue.hpp"
#include "db/timers.hpp"
#include "platform/time_text.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

class RestoreWithSchedules : public db::DbFixture {
protected:
    void store(const std::string& id) {
        db::Schedule schedule;
        schedule.ScheduleId = id;
        schedule.CronString = "0 0 * * *";
        db::createSchedule(database(), schedule);
    }
    static std::vector<std::string> loaded(const CronScheduler& scheduler) {
        std::vector<std::string> ids;
        for (const auto& entry : scheduler.entries()) ids.push_back(entry.scheduleId);
        return ids;
    }
};

TEST_F(RestoreWithSchedules, TheRestoredSchedulesReplaceTheLoadedOnes) {
    store("Kept");
    ASSERT_TRUE(db::backupDatabase(database()).ok());
    const auto backups = db::getBackupFiles();
    ASSERT_TRUE(backups.ok());
    ASSERT_EQ(backups->size(), 1u);
    store("Later");
    platform::ManualClock clock;
    Automation automation(database(), clock);  // its engines never started: the scheduler only loads
    automation.loadSchedules();
    ASSERT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept", "Later"}));

    EXPECT_FALSE(restoreBackupWithSchedules(automation, "nosuch.db").ok());
    EXPECT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept", "Later"}));

    ASSERT_TRUE(restoreBackupWithSchedules(automation, backups->front()).ok());
    EXPECT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept"}));
}

// A backup holds the stored timer queue of its day; restored, those entries would fire, long past,
// at the next start. The queue as it runs takes their place, or none when the restored database's
// setting is off.
TEST_F(RestoreWithSchedules, TheRunningQueueReplacesTheBackupsStoredEntries) {
    db::Timer timer;
    timer.TimerId = "Hall";
    timer.Sec = 20;
    timer.RulesGroups = {{"Night", "Night", false, true}};
    db::createTimer(database(), timer);
    db::setResumeTimers(database(), true, {{"Old_stop", "Gone", false, 1'000, 20}});
    ASSERT_TRUE(db::backupDatabase(database()).ok());
    const auto backups = db::getBackupFiles();
    ASSERT_TRUE(backups.ok());
    ASSERT_EQ(backups->size(), 1u);
    db::setResumeTimers(database(), false, {});
    ASSERT_TRUE(db::backupDatabase(database(), platform::ManualClock()).ok());  // one with the setting off

    platform::ManualClock clock;
    Automation automation(database(), clock);
    automation.timers().triggerTimer("Hall", TriggerOrigin::PageButton);
    ASSERT_TRUE(restoreBackupWithSchedules(automation, backups->front()).ok());
    std::vector<std::string> stored;
    for (const auto& entry : db::getStoredTimerQueue(database())) stored.push_back(entry.TimerId + ":" + entry.RuleID);
    EXPECT_EQ(stored, (std::vector<std::string>{"Hall:Night_stop"}));
    EXPECT_TRUE(db::resumeTimersEnabled(database()));

    const std::string off =
        "nxrules_backup_" + platform::formatTime(platform::ManualClock().wallNow(), "%Y-%m-%d_%H-%M-%S", false) + ".db";
    ASSERT_TRUE(restoreBackupWithSchedules(automation, off).ok());
    EXPECT_FALSE(db::resumeTimersEnabled(database()));
    EXPECT_TRUE(db::getStoredTimerQueue(database()).empty());
}

}  // namespace
}  // namespace vyrn::automation
