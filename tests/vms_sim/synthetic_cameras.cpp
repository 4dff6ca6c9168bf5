/*
 * Builds the list purely from each camera's number, with no randomness or stored state, so equal
 * arguments give equal lists. Makes and statuses are picked by remainder from two tables, and
 * every seventh camera has neither user name nor password.
 */
#include "vms_sim/synthetic_cameras.hpp"

#include <array>
#include <cstdio>

namespace vyrn::vms_sim {

namespace {

struct Make {
    const char* vendor;  // as the camera reports it; empty for cameras that report none
    const char* model;
};

// Camera 1 takes entry 1 (Hanwha) and camera 9 entry 0. Nine makes against ten statuses repeat a
// pairing only after 90 cameras.
constexpr std::array<Make, 9> kMakes{{
    {"Axis", "P3245-LVE"},
    {"Hanwha", "XNV-6080R"},
    {"AXIS", "M3106-L Mk II"},
    {"Bosch", "FLEXIDOME IP 5000i"},
    {"Hikvision", "DS-2CD2143G2-I"},
    {"", "Generic ONVIF"},
    {"axis", "Q6135-LE"},
    {"Dahua", "IPC-HDW2431T"},
    {"hanwha", "QNO-8080R"},
}};

// Mostly working cameras, a few that are not, spread so neighbours differ.
constexpr std::array<const char*, 10> kStatuses{
    "Online", "Recording", "Online",       "Recording", "Offline",
    "Online", "Recording", "Unauthorized", "Online",    "Recording",
};

std::string formatted(const char* format, int n) {
    char text[48];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}  // namespace

std::vector<SimDevice> syntheticCameras(int count, const std::string& serverId) {
    std::vector<SimDevice> out;
    // A negative count would turn into a huge size in the cast; the loop then adds nothing.
    out.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int n = 1; n <= count; ++n) {
        const Make& make = kMakes[static_cast<std::size_t>(n) % kMakes.size()];
        bool noCredentials = n % 7 == 0;
        char mac[32];
        // The low 24 bits of n fill the last three bytes: camera 300 ends in 00-01-2C.
        std::snprintf(mac, sizeof mac, "AC-CC-8E-%02X-%02X-%02X", (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
        out.push_back({formatted("5ca1ab1e-0000-4000-8000-%012x", n), formatted("Camera %04d", n), make.vendor,
                       make.model, mac, noCredentials ? "" : "admin", noCredentials ? "" : formatted("cam-%04d", n),
                       kStatuses[static_cast<std::size_t>(n) % kStatuses.size()], serverId});
    }
    return out;
}

}  // namespace vyrn::vms_sim
