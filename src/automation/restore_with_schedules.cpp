#include "automation/restore_with_schedules.hpp"

#include <string>

#include "db/backup_restore.hpp"
#include "db/db_handle.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

platform::Status restoreBackupWithSchedules(std::string_view backupFile, CronScheduler& scheduler) {
    const std::string file(backupFile);
    if (auto restored = db::restoreDatabase(db::handle(), file); !restored.ok()) {
        platform::logError("Failed to restore database", {{"backupFile", file}, {"err", restored.error().text()}});
        return restored;
    }
    loadSchedulesFromDatabase(scheduler);
    platform::logInfo("Database restored successfully", {{"backupFile", file}});
    return {};
}

}  // namespace vyrn::automation
