#include "db/system_status.hpp"

#include "db/backup_files.hpp"
#include "db/config_file.hpp"
#include "db/db_handle.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/build_info.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

std::string versionText() {
    std::string text(platform::vyrnVersion);
    text += "-";
    text += platform::buildOsWord;
    text += "-";
    text += platform::buildArchWord;
    text += " / ";
    text += platform::buildDate;
    return text;
}

systemStatus getSystemDb() {
    systemStatus status;
    auto backups = getBackupFiles();
    if (backups) {
        status.BackupFiles = std::move(*backups);
    } else {
        platform::logError("Failed to get backup files", {{"err", backups.error().text()}});
    }
    status.NxUsername = getSetting(keys::Username);
    status.NxPassword = getSetting(keys::Password);
    status.HardwareID = getSetting(keys::HardwareID);
    status.NxPort = getSetting(keys::NxPort);
    status.VYRNPort = getSetting(keys::Port);
    status.Debug = getSetting(keys::Debug);
    status.RuleFilter = getSetting(keys::RulePrefix);
    status.NxStatus = getSetting(keys::NxStatus);
    status.VyrnVersion = versionText();
    status.RecentActionsLogging = getSetting(keys::RecentActionsLogging);
    status.MaxRecentActions = getSetting(keys::MaxRecentActions);
    return status;
}

bool isDebugEnabled() {
    std::string value = getSetting(keys::Debug);
    return value == "true" || value == "debug";
}

void migrateDebugSetting() {
    auto count = handle().prepare("SELECT COUNT(*) FROM settings WHERE key = 'debug'");
    if (!count) {
        platform::logError("Error checking debug setting", {{"err", count.error().text()}});
        return;
    }
    if (count->step() != Step::Row) {
        platform::logError("Error checking debug setting", {{"err", count->errorText()}});
        return;
    }
    std::int64_t rows = count->integer(0);
    if (rows != 0) return;
    auto loaded = loadConfig(platform::programPaths().configFile);
    if (loaded.error) return;
    if (!loaded.config.Debug.empty()) {
        createSetting(keys::Debug, loaded.config.Debug);
        platform::logInfo("Migrated debug setting from config.json");
    }
}

}  // namespace vyrn::db
