// etc/config.json: first values an administrator sets before the program runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "platform/build_info.hpp"
#include "platform/error.hpp"

namespace vyrn::db {

struct Config {
    std::string Username = "admin";
    std::string Password;
    std::string Port = std::string(platform::kDefaultPort);
    std::string Debug = "false";
};

// The file's members as given; a member that is absent or null leaves its field empty.
struct ConfigFileValues {
    std::string Username;
    std::string Password;
    std::string Port;
    std::string Debug;
};

// Decodes the file's text: one JSON object whose members are matched to the keys without regard
// to case; null counts as absent; any other non-text value of a known member makes it unreadable.
platform::Result<ConfigFileValues> parseConfigJson(std::string_view text);

// Reads a setting for the database fallbacks.
using SettingReader = std::function<std::string(std::string_view key)>;

// Defaults, then the file's non-empty values, then the settings for entries still at their default.
Config mergeConfig(const ConfigFileValues& file, const SettingReader& setting, bool fileWasRead = true);

// "{Username:admin Password:******** Port:8080 Debug:false}": the record for log attributes.
std::string maskedConfig(const Config& config);

struct LoadedConfig {
    Config config;  // always usable: the merged values, or the defaults on failure
    platform::Status error;
};

// Reads (creating with the default port when missing) and merges the configuration file with
// the settings of `db`.
LoadedConfig loadConfig(Database& db, const std::filesystem::path& filename);

// Rewrites the file with "Port" and "debug" from the settings.
platform::Status rebuildConfigFile(Database& db, const std::filesystem::path& filename);

// The file the program writes: members in the given order, indented by two spaces, no final newline.
std::string configFileText(std::initializer_list<std::pair<std::string_view, std::string_view>> members);

}  // namespace vyrn::db
