// The settings snapshot every request works from, and the small questions asked of the settings.
#pragma once

#include <string>
#include <vector>

#include "db/database.hpp"

namespace vyrn::db {

struct systemStatus {
    std::string NxUsername;
    std::string NxPassword;  // unsealed
    std::string HardwareID;
    std::string NxPort;
    std::string VYRNPort;
    std::string Debug;
    std::string RuleFilter;
    std::string NxStatus;
    std::string VyrnVersion;
    std::string RecentActionsLogging;
    std::string MaxRecentActions;
    std::vector<std::string> BackupFiles;  // newest first
    std::string AllowedHosts;              // host names requests may use besides the built-in ones
    std::string ResumeTimersAfterRestart;  // "true" keeps the timer queue over a restart
};

// "v0.6.6-beta-linux-amd64 / 2026-04-29"
std::string versionText();

// A fresh copy of the settings; changing it changes no setting.
systemStatus getSystemDb(Database& db);

// True when the setting "debug" is exactly "true" or "debug".
bool isDebugEnabled(Database& db);

// Brings a debug word from config.json into a database that has no "debug" row yet.
void migrateDebugSetting(Database& db);

}  // namespace vyrn::db
