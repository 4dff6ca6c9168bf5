/*
 * Fills caller-owned tm structures through the re-entrant C calls, so threads share no static
 * buffer, and takes the offset from tm_gmtoff.
 */
#include "platform/calendar_time.hpp"

namespace vyrn::platform {

LocalCalendarTime localCalendarTime(std::time_t seconds) {
    LocalCalendarTime local;
    localtime_r(&seconds, &local.fields);
    local.utcOffsetSeconds = local.fields.tm_gmtoff;
    return local;
}

std::tm utcCalendarTime(std::time_t seconds) {
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    return fields;
}

}  // namespace vyrn::platform
