/*
 * Swaps the automation's database for a backup, then has the cron scheduler load its schedules
 * from what was restored.
 */
#include "automation/restore_with_schedules.hpp"

#include <string>

#include "automation/automation.hpp"
#include "db/backup_restore.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

platform::Status restoreBackupWithSchedules(Automation& automation, std::string_view backupFile) {
    const std::string file(backupFile);
    if (auto restored = db::restoreDatabase(automation.database(), file); !restored.ok()) {
        platform::logError("Failed to restore database", {{"backupFile", file}, {"err", restored.error().text()}});
        return restored;
    }
    automation.loadSchedules();
    platform::logInfo("Database restored successfully", {{"backupFile", file}});
    // The status speaks for the restore alone; the outcome of the reload is not part of it.
    return {};
}

}  // namespace vyrn::automation
