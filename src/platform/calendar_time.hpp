// A moment's calendar fields in the local zone or in UTC, from the C library of the platform.
#pragma once

#include <ctime>

namespace vyrn::platform {

struct LocalCalendarTime {
    std::tm fields{};
    long utcOffsetSeconds = 0;  // east of UTC positive
};

LocalCalendarTime localCalendarTime(std::time_t seconds);
std::tm utcCalendarTime(std::time_t seconds);

}  // namespace vyrn::platform
