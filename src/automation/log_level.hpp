// The process's logging from the settings: the level from "debug", at start-up and whenever the
// status page changes it; the log file from "LogFile" and "LogFileMaxBytes", at start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/database.hpp"
#include "platform/log.hpp"

namespace vyrn::automation {

// "true"/"debug" → DEBUG, "warn" → WARN, "error" → ERROR, anything else INFO.
platform::LogLevel levelForDebugSetting(std::string_view value);
// Sets the logger to the level of the setting "debug" stored in `database`, for every thread at
// once.
void setLogLevel(db::Database& database);

// The log file's bound from the setting "LogFileMaxBytes": a decimal number of bytes from 1 on,
// else the default of 10 MiB.
std::uint64_t logFileBoundForSetting(std::string_view value);
// What the setting "LogFile" makes of the log file: "true" on, "false" off, anything else leaves
// it as the start of the process set it (on only under the Windows service).
enum class LogFileChoice { On, Off, AsStarted };
LogFileChoice logFileChoiceForSetting(std::string_view value);
// Starts, stops or keeps the log file var/log/vyrn.log as "LogFile" says, with the bound of
// "LogFileMaxBytes" (the settings stored in `database`).
void applyLogFileSettings(db::Database& database);

}  // namespace vyrn::automation
