#include "db/system_status.hpp"

#include "db/backup_files.hpp"
#include "db/config_file.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/build_info.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

// Joins version, system and architecture with hyphens and sets the build date off with " / ".
std::string versionText() {
    std::string text(platform::kVyrnVersion);
    text += "-";
    text += platform::kBuildOsWord;
    text += "-";
    text += platform::kBuildArchWord;
    text += " / ";
    text += platform::kBuildDate;
    return text;
}

systemStatus getSystemDb(Database& db) {
    systemStatus status;
    auto backups = getBackupFiles();
    if (backups) {
        status.BackupFiles = std::move(*backups);
    } else {
        platform::logError("Failed to get backup files", {{"err", backups.error().text()}});
    }
    // One statement for the whole snapshot: every request takes one.
    auto v = getSettings(db, {keys::kUsername, keys::kPassword, keys::kHardwareID, keys::kNxPort, keys::kPort,
                              keys::kDebug, keys::kRulePrefix, keys::kNxStatus, keys::kRecentActionsLogging,
                              keys::kMaxRecentActions, keys::kAllowedHosts, keys::kResumeTimersAfterRestart});
    auto take = [&](std::string_view key) { return takeSetting(v, key); };
    status.NxUsername = take(keys::kUsername);
    status.NxPassword = take(keys::kPassword);
    status.HardwareID = take(keys::kHardwareID);
    status.NxPort = take(keys::kNxPort);
    status.VYRNPort = take(keys::kPort);
    status.Debug = take(keys::kDebug);
    status.RuleFilter = take(keys::kRulePrefix);
    status.NxStatus = take(keys::kNxStatus);
    status.VyrnVersion = versionText();
    status.RecentActionsLogging = take(keys::kRecentActionsLogging);
    status.MaxRecentActions = take(keys::kMaxRecentActions);
    status.AllowedHosts = take(keys::kAllowedHosts);
    status.ResumeTimersAfterRestart = take(keys::kResumeTimersAfterRestart);
    return status;
}

bool isDebugEnabled(Database& db) {
    std::string value = getSetting(db, keys::kDebug);
    return value == "true" || value == "debug";
}

void migrateDebugSetting(Database& db) {
    auto count = db.prepare("SELECT COUNT(*) FROM settings WHERE key = 'debug'");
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
    auto loaded = loadConfig(db, platform::programPaths().configFile);
    if (!loaded.error.ok()) return;
    if (!loaded.config.Debug.empty()) {
        createSetting(db, keys::kDebug, loaded.config.Debug);
        platform::logInfo("Migrated debug setting from config.json");
    }
}

}  // namespace vyrn::db
