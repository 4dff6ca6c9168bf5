/*
 * Maps the stored debug setting to a logger level by exact, case-sensitive match, so "TRUE" or an
 * empty value gives Info just as "info" does.
 */
#include "automation/log_level.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"

namespace vyrn::automation {

platform::LogLevel levelForDebugSetting(std::string_view value) {
    if (value == "true" || value == "debug") return platform::LogLevel::Debug;
    if (value == "warn") return platform::LogLevel::Warn;
    if (value == "error") return platform::LogLevel::Error;
    return platform::LogLevel::Info;
}

void setLogLevel() { platform::setLoggerLevel(levelForDebugSetting(db::getSetting(db::keys::kDebug))); }

}  // namespace vyrn::automation
