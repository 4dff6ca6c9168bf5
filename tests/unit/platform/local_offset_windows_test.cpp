// The log's times in a zone with daylight saving, chosen through TZ as the C runtime reads it on
// Windows ("CET-1CEST": the offset from the machine's zone data, its own daylight-saving rule).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/log.hpp"

namespace vyrn::platform {
namespace {

TEST(LogRecord, TimeIsLocalWithOffset) {
    _putenv_s("TZ", "CET-1CEST");
    _tzset();
    // Midwinter: standard time, one hour east of UTC.
    EXPECT_EQ(detail::rfc3339Millis(1768478709007), "2026-01-15T13:05:09.007+01:00");
    _putenv_s("TZ", "UTC0");
    _tzset();
    EXPECT_EQ(detail::rfc3339Millis(1777464309007), "2026-04-29T12:05:09.007Z");
    _putenv_s("TZ", "");
    _tzset();
}

}  // namespace
}  // namespace vyrn::platform
