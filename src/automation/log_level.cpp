/*
 * Turns settings text into logging state: small parsing functions map a text to a level, a byte
 * bound or a choice, and the functions taking a database read the settings and pass the results to
 * the platform logger. Unrecognized text is never an error; it falls back to a default.
 */
#include "automation/log_level.hpp"

#include <charconv>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/log_file.hpp"
#include "platform/paths.hpp"

namespace vyrn::automation {

platform::LogLevel levelForDebugSetting(std::string_view value) {
    if (value == "true" || value == "debug") return platform::LogLevel::Debug;
    if (value == "warn") return platform::LogLevel::Warn;
    if (value == "error") return platform::LogLevel::Error;
    return platform::LogLevel::Info;
}

void setLogLevel(db::Database& database) {
    platform::setLoggerLevel(levelForDebugSetting(db::getSetting(database, db::keys::kDebug)));
}

std::uint64_t logFileBoundForSetting(std::string_view value) {
    std::uint64_t bytes = 0;
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "10MB" after it has read 10. A minus sign or a number beyond 64 bits comes back as an error.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || bytes == 0) {
        return platform::kDefaultLogFileBytes;
    }
    return bytes;
}

LogFileChoice logFileChoiceForSetting(std::string_view value) {
    if (value == "true") return LogFileChoice::On;
    if (value == "false") return LogFileChoice::Off;
    return LogFileChoice::AsStarted;
}

void applyLogFileSettings(db::Database& database) {
    const LogFileChoice choice = logFileChoiceForSetting(db::getSetting(database, db::keys::kLogFile));
    if (choice == LogFileChoice::Off) {
        // Logged before the stop, while the log file is still running.
        if (platform::logFileRunning()) platform::logInfo("Log file turned off by the setting LogFile");
        platform::stopLogFile();
        return;
    }
    if (choice == LogFileChoice::AsStarted && !platform::logFileRunning()) return;
    platform::LogFileOptions options;
    options.path = platform::programPaths().logFile;
    options.maxBytes = logFileBoundForSetting(db::getSetting(database, db::keys::kLogFileMaxBytes));
    platform::startLogFile(options);
    platform::logInfo("Log file", {{"path", platform::pathUtf8(options.path)}, {"maxBytes", options.maxBytes}});
}

}  // namespace vyrn::automation
