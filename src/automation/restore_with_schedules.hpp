// Restoring a database backup: the database replaced, then the cron scheduler reloaded from it.
#pragma once

#include <string_view>

#include "platform/error.hpp"

namespace vyrn::automation {

class Automation;

// Restores the backup file in place of the automation's database (db::restoreDatabase), then loads
// the schedules of the restored database into its cron scheduler in place of the replaced one's,
// which would otherwise go on firing. A failed restore changes nothing and loads nothing. Both
// outcomes are logged.
platform::Status restoreBackupWithSchedules(Automation& automation, std::string_view backupFile);

}  // namespace vyrn::automation
