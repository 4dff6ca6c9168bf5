// Every settings key the program reads or writes, declared once.
#pragma once

#include <array>
#include <string_view>

namespace vyrn::db {

// Pairs the name stored in the table's key column with the way its value is stored. Changing the
// flag for a key that already has a row makes the old value be read in the wrong form.
struct SettingKey {
    std::string_view name;
    bool sealed;  // stored sealed with AES-GCM
};

namespace keys {
inline constexpr std::string_view kUsername = "Username";
inline constexpr std::string_view kPassword = "Password";
inline constexpr std::string_view kPort = "Port";
inline constexpr std::string_view kNxPort = "NxPort";
inline constexpr std::string_view kDebug = "debug";
inline constexpr std::string_view kRulePrefix = "rulePrefix";
inline constexpr std::string_view kHardwareID = "HardwareID";
inline constexpr std::string_view kNxVersion = "NxVersion";
inline constexpr std::string_view kNxStatus = "nxstatus";
inline constexpr std::string_view kBearerToken = "BearerToken";
inline constexpr std::string_view kRecentActionsLogging = "recentActionsLogging";
inline constexpr std::string_view kMaxRecentActions = "maxRecentActions";
// Host names besides localhost, IP literals and the computer's own names that requests may use.
inline constexpr std::string_view kAllowedHosts = "AllowedHosts";
// "true" writes the log file var/log/vyrn.log, "false" does not; anything else leaves the
// platform's choice (on only under the Windows service). Read at start-up.
inline constexpr std::string_view kLogFile = "LogFile";
// The log file's size bound in bytes (decimal, at least 1); anything else means 10 MiB.
inline constexpr std::string_view kLogFileMaxBytes = "LogFileMaxBytes";
// "true" keeps the timer queue in the database, each entry with the time it falls due, so that
// running timers go on after a restart; anything else (the default "false") keeps it in memory only.
inline constexpr std::string_view kResumeTimersAfterRestart = "ResumeTimersAfterRestart";
}  // namespace keys

inline constexpr std::array<SettingKey, 16> kSettingKeys = {{
    {keys::kUsername, false},
    {keys::kPassword, true},
    {keys::kPort, false},
    {keys::kNxPort, false},
    {keys::kDebug, false},
    {keys::kRulePrefix, false},
    {keys::kHardwareID, false},
    {keys::kNxVersion, false},
    {keys::kNxStatus, false},
    {keys::kBearerToken, true},
    {keys::kRecentActionsLogging, false},
    {keys::kMaxRecentActions, false},
    {keys::kAllowedHosts, false},
    {keys::kLogFile, false},
    {keys::kLogFileMaxBytes, false},
    {keys::kResumeTimersAfterRestart, false},
}};

// Matches the exact name, so "Password" is sealed while "password" is not; an unlisted key falls
// through to false.
constexpr bool isSealedKey(std::string_view key) {
    for (const auto& k : kSettingKeys) {
        if (k.name == key) return k.sealed;
    }
    return false;
}

}  // namespace vyrn::db
