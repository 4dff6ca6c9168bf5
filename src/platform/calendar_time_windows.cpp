#include "platform/calendar_time.hpp"

namespace vyrn::platform {

LocalCalendarTime localCalendarTime(std::time_t seconds) {
    LocalCalendarTime local;
    localtime_s(&local.fields, &seconds);
    // The local fields read as if they were UTC, less the moment: the zone's offset at that moment.
    std::tm asUtc = local.fields;
    std::time_t shifted = _mkgmtime(&asUtc);
    if (shifted != static_cast<std::time_t>(-1)) local.utcOffsetSeconds = static_cast<long>(shifted - seconds);
    return local;
}

std::tm utcCalendarTime(std::time_t seconds) {
    std::tm fields{};
    gmtime_s(&fields, &seconds);
    return fields;
}

}  // namespace vyrn::platform
