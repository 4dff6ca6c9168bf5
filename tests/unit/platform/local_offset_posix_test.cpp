// The log's times in named zones, chosen through TZ as the C library reads it on POSIX systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/log.hpp"

namespace vyrn::platform {
namespace {

TEST(LogRecord, TimeIsLocalWithOffset) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(detail::rfc3339Millis(1777464309007), "2026-04-29T14:05:09.007+02:00");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(detail::rfc3339Millis(1777464309007), "2026-04-29T12:05:09.007Z");
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vyrn::platform
