// The process's log level from the setting "debug": at start-up and whenever the status page
// changes it.
#pragma once

#include <string_view>

#include "platform/log.hpp"

namespace vyrn::automation {

// "true"/"debug" → DEBUG, "warn" → WARN, "error" → ERROR, anything else INFO.
platform::LogLevel levelForDebugSetting(std::string_view value);
// Sets the logger to the level of the setting "debug", for every thread at once.
void setLogLevel();

}  // namespace vyrn::automation
