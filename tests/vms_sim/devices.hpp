// The site's servers and cameras as plain data, and how rest/v{2,4}/servers and devices list
// them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vms_sim/sim_version.hpp"

namespace vyrn::vms_sim {

struct SimServer {
    std::string id{};  // bare lower-case UUID
    std::string name{};
    std::string status{};          // "Online", "Offline", "Unauthorized", "Incompatible", ...; empty = field left out
    std::string platform{};        // osInfo: "linux_x64", "windows", ...
    std::string variant{};         // osInfo: "ubuntu", "Windows 10", ...
    std::string variantVersion{};  // osInfo: "22.04", "10.0.19045", ...
    std::vector<std::string> endpoints{};  // "host:port"; the first makes the server's "url"

    bool operator==(const SimServer&) const = default;
};

struct SimDevice {
    std::string id{};  // bare lower-case UUID
    std::string name{};
    std::string vendor{};  // as the camera reports it, in any case; empty = field left out
    std::string model{};
    std::string mac{};  // "AC-CC-8E-12-34-56"
    std::string user{};
    std::string password{};
    std::string status{};    // "Online", "Recording", "Offline", "Unauthorized", ...; empty = field left out
    std::string serverId{};  // bare lower-case UUID of the server it is on

    bool operator==(const SimDevice&) const = default;
};

// The name and osInfo of the simulator's own server; its endpoint is known once it listens.
SimServer thisServer(std::string id);
// "127.0.0.1:<port>".
std::string localEndpoint(std::uint16_t port);

// Adds the entry, or replaces the one with the same ID in any spelling; IDs are kept bare and
// in lower case (serverId too).
void putServer(std::vector<SimServer>& servers, SimServer server);
void putDevice(std::vector<SimDevice>& devices, SimDevice device);
// The entry of that ID in any spelling (braces or not, any case), or null.
SimServer* findServer(std::vector<SimServer>& servers, std::string_view id);
const SimDevice* findDevice(const std::vector<SimDevice>& devices, std::string_view id);

// Whether the VMS has a picture of a camera with this status: it has none while the camera is
// offline or refuses the server's credentials.
bool hasPicture(const SimDevice& device);

// One entry of rest/v{2,4}/servers. IDs carry braces on both APIs. v2 lists the endpoints at
// the top, v4 under "network".
nlohmann::ordered_json serverJson(const SimServer& server, const SimVersion& version, bool v4);
// One entry of rest/v{2,4}/devices: IDs in braces on v2, bare on v4.
nlohmann::ordered_json deviceJson(const SimDevice& device, bool v4);

}  // namespace vyrn::vms_sim
