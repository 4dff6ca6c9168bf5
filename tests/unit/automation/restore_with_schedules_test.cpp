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
    // The schedule ids in the order the scheduler holds its entries, so the comparisons below
    // check order as well as content.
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
    // Stored after the backup was taken, so the backup holds Kept alone and a restore has to drop
    // Later.
    store("Later");
    platform::ManualClock clock;
    Automation automation(database(), clock);  // its engines never started: the scheduler only loads
    automation.loadSchedules();
    ASSERT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept", "Later"}));

    // An unknown file name makes the restore fail, and the scheduler must still hold both
    // schedules afterwards.
    EXPECT_FALSE(restoreBackupWithSchedules(automation, "nosuch.db").ok());
    EXPECT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept", "Later"}));

    // No loadSchedules call follows: the restore itself has to bring the scheduler in line with
    // the restored database.
    ASSERT_TRUE(restoreBackupWithSchedules(automation, backups->front()).ok());
    EXPECT_EQ(loaded(automation.cron()), (std::vector<std::string>{"Kept"}));
}

}  // namespace
}  // namespace vyrn::automation
