// How a simulated VMS is set up when it starts.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vyrn::vms_sim {

struct SimOptions {
    std::string version = "6.2.0";  // one of supportedVersions()
    std::uint16_t port = 0;         // HTTPS port on 127.0.0.1; 0 = any free port
    // Plain-HTTP control API on 127.0.0.1: none when absent (in-process tests use the C++
    // calls), 0 = any free port.
    std::optional<std::uint16_t> controlPort;
    // The rules, servers and cameras of a demo site (demo_site.cpp, demo_devices.cpp).
    bool seedDemo = false;
    int cameras = 0;                                // synthetic cameras on this server (synthetic_cameras.hpp)
    bool modernDeleteNoContent = false;             // DELETE rest/v4/events/rules/{id} answers 204, not 200
    std::chrono::seconds sessionLifetime{2592000};  // 30 days, the real default
    std::string serverId;                           // empty = a random one; braces optional
    std::string adminName = "admin";
    std::string adminPassword = "vms-Admin-1";
    std::string viewerName = "viewer";  // a non-admin seeded beside the admin
    std::string viewerPassword = "vms-Viewer-1";
};

}  // namespace vyrn::vms_sim
