// Restoring a database backup: the database replaced, then the cron scheduler reloaded from it.
#pragma once

#include <string_view>

#include "automation/cron_scheduler.hpp"
#include "platform/error.hpp"

namespace vyrn::automation {

// Restores the backup file (db::restoreDatabase), then loads the schedules of the restored database
// in place of the replaced one's, which would otherwise go on firing. A failed restore changes
// nothing and loads nothing. Both outcomes are logged.
platform::Status restoreBackupWithSchedules(std::string_view backupFile, CronScheduler& scheduler = cronScheduler());

}  // namespace vyrn::automation
