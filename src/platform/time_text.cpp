/*
 * Splits a wall-clock time into UTC or local calendar fields and lets strftime lay them out.
 */
#include "platform/time_text.hpp"

#include <ctime>

#include "platform/calendar_time.hpp"

namespace vyrn::platform {

std::string formatTime(Clock::WallTime when, const char* pattern, bool utc) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts = utc ? utcCalendarTime(seconds) : localCalendarTime(seconds).fields;
    char buf[64];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &parts);
    return std::string(buf, n);
}

// GMT is literal text here, so it needs utc true.
std::string httpDate(Clock::WallTime when) { return formatTime(when, "%a, %d %b %Y %H:%M:%S GMT", true); }

std::string localTimestamp(Clock::WallTime when) { return formatTime(when, "%Y-%m-%d %H:%M:%S", false); }

}  // namespace vyrn::platform
