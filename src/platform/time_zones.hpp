// Time zones by IANA name from the system's zone data, and the machine's own zone.
#pragma once

#include <string_view>

namespace date {
class time_zone;
}

namespace vyrn::platform {

// The zone of that IANA name ("Europe/Berlin"), or null when the zone data has none.
const date::time_zone* findTimeZone(std::string_view name);

// Points the zone library at the platform's zone data; called by the two functions below before
// their first lookup, and safe to call again.
void prepareZoneData();

// The machine's zone as local times are shown: the TZ environment variable when it names a known
// zone, else the system's setting, else UTC.
const date::time_zone& localTimeZone();

}  // namespace vyrn::platform
