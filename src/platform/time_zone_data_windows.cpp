#include <date/tz.h>

#include <mutex>

#include "platform/paths.hpp"
#include "platform/time_zones.hpp"

namespace vyrn::platform {

// Windows has no IANA zone files: the program carries them, with the CLDR table that maps the
// system's zone names to IANA ones (windowsZones.xml), in "tzdata" beside the executable.
void prepareZoneData() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The zone library opens its files with the C runtime's narrow functions.
        date::set_install(narrowPathForCRuntime(currentExecutablePath().parent_path() / "tzdata"));
    });
}

}  // namespace vyrn::platform
