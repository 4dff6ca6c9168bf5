#include "platform/time_zones.hpp"

#include <date/tz.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/fatal.hpp"

namespace vyrn::platform {

const date::time_zone* findTimeZone(std::string_view name) {
    if (name.empty()) return nullptr;
    prepareZoneData();
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        // Unknown names, and zone data that cannot be read, both mean "no such zone" here.
        return nullptr;
    }
}

const date::time_zone& localTimeZone() {
    // The C library reads TZ for local time; the zone library reads only the system setting, so TZ
    // is honoured here first to keep run times and the times shown beside them in one zone.
    static const date::time_zone* const zone = [] {
        if (const char* tz = std::getenv("TZ"); tz && *tz) {
            std::string_view name(tz);
            if (name.front() == ':') name.remove_prefix(1);
            if (const auto* named = findTimeZone(name)) return named;
        }
        prepareZoneData();
        try {
            return date::current_zone();
        } catch (const std::exception&) {
            if (const auto* utc = findTimeZone("Etc/UTC")) return utc;
            fatal("failed to read the time zone data: no zone \"Etc/UTC\" (is tzdata installed?)");
        }
    }();
    return *zone;
}

}  // namespace vyrn::platform
