// Every settings key the program reads or writes, declared once.
#pragma once

#include <array>
#include <string_view>

namespace vyrn::db {

struct SettingKey {
    std::string_view name;
    bool sealed;  // stored sealed with AES-GCM
};

namespace keys {
inline constexpr std::string_view Username = "Username";
inline constexpr std::string_view Password = "Password";
inline constexpr std::string_view Port = "Port";
inline constexpr std::string_view NxPort = "NxPort";
inline constexpr std::string_view Debug = "debug";
inline constexpr std::string_view RulePrefix = "rulePrefix";
inline constexpr std::string_view HardwareID = "HardwareID";
inline constexpr std::string_view NxVersion = "NxVersion";
inline constexpr std::string_view NxStatus = "nxstatus";
inline constexpr std::string_view BearerToken = "BearerToken";
inline constexpr std::string_view RecentActionsLogging = "recentActionsLogging";
inline constexpr std::string_view MaxRecentActions = "maxRecentActions";
}  // namespace keys

inline constexpr std::array<SettingKey, 12> kSettingKeys = {{
    {keys::Username, false},
    {keys::Password, true},
    {keys::Port, false},
    {keys::NxPort, false},
    {keys::Debug, false},
    {keys::RulePrefix, false},
    {keys::HardwareID, false},
    {keys::NxVersion, false},
    {keys::NxStatus, false},
    {keys::BearerToken, true},
    {keys::RecentActionsLogging, false},
    {keys::MaxRecentActions, false},
}};

constexpr bool isSealedKey(std::string_view key) {
    for (const auto& k : kSettingKeys) {
        if (k.name == key) return k.sealed;
    }
    return false;
}

}  // namespace vyrn::db
