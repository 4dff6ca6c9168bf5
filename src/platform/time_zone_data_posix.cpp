#include "platform/time_zones.hpp"

namespace vyrn::platform {

// The zone library reads the system's zone files (/usr/share/zoneinfo) by itself.
void prepareZoneData() {}

}  // namespace vyrn::platform
