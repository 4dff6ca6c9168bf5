/*
 * Keeps the simulated site's servers and cameras in plain vectors and turns them into the JSON
 * entries the VMS lists. Entries go in through the put functions, which bring their IDs to one
 * spelling; the find functions rely on that and scan the vector linearly. The JSON functions only
 * read an entry, derive what it does not store, such as a camera's address, and add braces to IDs
 * where the API version wants them.
 */
#include "vms_sim/devices.hpp"

#include <algorithm>

#include "platform/text.hpp"
#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

namespace {

using Json = nlohmann::ordered_json;

// The driver every simulated camera is said to use (the ONVIF one on a real server).
constexpr std::string_view kCameraTypeId = "1b7181ce-0227-d3f7-9443-c86aab922d96";

std::string braced(std::string_view id) { return "{" + std::string(id) + "}"; }

// Works on a constant list too, giving a constant entry.
template <class Entries>
auto findById(Entries& entries, std::string_view id) -> decltype(&entries.front()) {
    // Only the wanted ID is normalised, so an entry stored with braces or capitals would never
    // match. The returned pointer goes stale once the vector reallocates.
    std::string wanted = canonicalId(id);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == wanted; });
    return it == entries.end() ? nullptr : &*it;
}

// A replacement keeps its place in the list but overwrites the whole entry, so fields left empty
// in the new one are lost.
template <class Entry>
void putById(std::vector<Entry>& entries, Entry entry) {
    entry.id = canonicalId(entry.id);
    if (auto* existing = findById(entries, entry.id)) {
        *existing = std::move(entry);
    } else {
        entries.push_back(std::move(entry));
    }
}

// What the VMS reads from the camera's hardware: its MAC, or the ID for a camera without one.
std::string physicalId(const SimDevice& device) {
    // Otherwise "ac:cc:8e:12:34:56" gives "AC-CC-8E-12-34-56".
    if (device.mac.empty()) return device.id;
    std::string out = platform::asciiUppered(device.mac);
    std::replace(out.begin(), out.end(), ':', '-');
    return out;
}

// A private address that stays the same for the camera from one start to the next.
std::string cameraAddress(const SimDevice& device) {
    std::uint64_t hash = idHash(device.id);
    // The third number falls in 1..250 and the last in 2..251: a hash of 1000 gives 192.168.1.5.
    // Two cameras can share an address.
    return "192.168." + std::to_string(hash % 250 + 1) + "." + std::to_string((hash >> 8) % 250 + 2);
}

}  // namespace

SimServer thisServer(std::string id) {
    // Filled by position, so this must follow the field order of SimServer; swapped strings would
    // still compile.
    return {std::move(id), "vms-sim", "Online", "linux_x64", "ubuntu", "22.04", {}};
}

std::string localEndpoint(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

void putServer(std::vector<SimServer>& servers, SimServer server) { putById(servers, std::move(server)); }

void putDevice(std::vector<SimDevice>& devices, SimDevice device) {
    // putById normalises only the entry's own ID.
    device.serverId = canonicalId(device.serverId);
    putById(devices, std::move(device));
}

SimServer* findServer(std::vector<SimServer>& servers, std::string_view id) { return findById(servers, id); }

const SimDevice* findDevice(const std::vector<SimDevice>& devices, std::string_view id) {
    return findById(devices, id);
}

// An empty or unknown status counts as having a picture.
bool hasPicture(const SimDevice& device) { return device.status != "Offline" && device.status != "Unauthorized"; }

Json serverJson(const SimServer& server, const SimVersion& version, bool v4) {
    Json endpoints = server.endpoints;
    Json out{{"id", braced(server.id)},
             {"name", server.name},
             {"url", server.endpoints.empty() ? std::string() : "https://" + server.endpoints.front()},
             {"version", version.fullText()},
             {"osInfo",
              {{"platform", server.platform}, {"variant", server.variant}, {"variantVersion", server.variantVersion}}}};
    if (!server.status.empty()) out["status"] = server.status;
    if (v4) {
        out["network"] = Json{{"endpoints", std::move(endpoints)}};
    } else {
        out["endpoints"] = std::move(endpoints);
    }
    out["flags"] = "none";
    return out;
}

Json deviceJson(const SimDevice& device, bool v4) {
    auto id = [v4](std::string_view bare) { return v4 ? std::string(bare) : braced(bare); };
    Json out{{"id", id(device.id)},
             {"physicalId", physicalId(device)},
             {"url", cameraAddress(device)},
             {"typeId", id(kCameraTypeId)},
             {"name", device.name},
             {"mac", device.mac},
             {"serverId", id(device.serverId)},
             {"isManuallyAdded", false}};
    // ordered_json keeps insertion order, so the place of each assignment decides where its key
    // appears in the answer.
    if (!device.vendor.empty()) out["vendor"] = device.vendor;
    out["model"] = device.model;
    out["credentials"] = Json{{"user", device.user}, {"password", device.password}};
    if (!device.status.empty()) out["status"] = device.status;
    out["deviceType"] = "Camera";
    return out;
}

}  // namespace vyrn::vms_sim
