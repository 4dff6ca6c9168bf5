// Times written as text in the forms the protocols and the log use.
#pragma once

#include <string>

#include "platform/clock.hpp"

namespace vyrn::platform {

// `when` in UTC or in the machine's local time, by a strftime pattern (at most 63 bytes out).
std::string formatTime(Clock::WallTime when, const char* pattern, bool utc);

// "Mon, 14 Dec 2026 05:00:00 GMT", as HTTP dates and cookie expiries are written.
std::string httpDate(Clock::WallTime when);

// "2026-12-14 15:04:05" in the machine's local time, as the pages show when something happened.
std::string localTimestamp(Clock::WallTime when);

}  // namespace vyrn::platform
