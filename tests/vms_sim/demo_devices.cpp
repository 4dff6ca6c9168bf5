/*
 * Fills a simulator state with a fixed set of servers and cameras. Both are constant tables: the
 * camera rows refer to servers by position, and seedDemoDevices turns that position into a server
 * ID while it copies the rows into the state. Position 0 stands for the running server, whose ID
 * is known only from the state, so state.serverId must be set before seeding. The order of
 * kServers therefore matters: moving an entry silently moves its cameras to another server.
 */
#include "vms_sim/demo_devices.hpp"

#include <array>

#include "vms_sim/demo_site.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim {

namespace {

// The other servers of the site. A camera row names its server by its place here; 0 is this
// server, whatever its ID.
const std::array<SimServer, 4> kServers{{
    {},
    {"5e7a0c31-8b2d-4f6e-9a10-000000000002",
     "Yard East",
     "Online",
     "windows",
     "Windows 10",
     "10.0.19045",
     {"10.20.0.12:7001"}},
    {"5e7a0c31-8b2d-4f6e-9a10-000000000003",
     "Warehouse NVR",
     "Offline",
     "linux_x64",
     "ubuntu",
     "20.04",
     {"10.20.0.13:7001"}},
    {"5e7a0c31-8b2d-4f6e-9a10-000000000004",
     "Old Gatehouse",
     "Incompatible",
     "linux_arm64",
     "debian",
     "11",
     {"10.20.0.14:7001", "192.168.7.14:7001"}},
}};

// One line of the camera table, in plain C strings so that the table can be constexpr; the strings
// become std::string when the row is copied into the state. No field may be null for that reason:
// a value the camera lacks is written as "", as in the "Bike Shed" row, which has no vendor,
// model, MAC or credentials.
struct CameraRow {
    // Must be unique within the table. The rows with a literal ID repeat its last two digits as
    // the last byte of the MAC, where they have one, which helps when adding a row: ...1a0b goes
    // with 00-07-5F-8A-00-0B.
    const char* id;
    const char* name;
    const char* vendor;  // in the case the camera reports it; empty when it reports none
    const char* model;
    const char* mac;
    const char* user;  // empty user and password: the camera was added without credentials
    const char* password;
    // Written by hand and not derived from the server's status, so the two must be kept in step:
    // the rows of servers 2 ("Offline") and 3 ("Incompatible") all say "Offline".
    const char* status;
    // Must lie between 0 and 3, as nothing checks it before it is used as an index.
    int server;  // index into kServers
};

// Cameras of the servers that are down show as offline, as on a real site.
constexpr CameraRow kCameras[] = {
    {demo_device::kGate, "Gate", "Axis", "P1455-LE", "AC-CC-8E-1A-00-01", "root", "gate-Cam1", "Recording", 0},
    {demo_device::kDock1, "Dock 1", "Hanwha", "XNO-6080R", "00-16-6C-D1-00-02", "admin", "dock-Cam1", "Recording", 0},
    {demo_device::kDock2, "Dock 2", "Hanwha", "XNO-6080R", "00-16-6C-D1-00-03", "admin", "dock-Cam1", "Online", 0},
    {demo_device::kDock3, "Dock 3", "hanwha", "XNO-6080R", "00-16-6C-D1-00-04", "admin", "dock-Cam1", "Online", 1},
    {demo_device::kLobby, "Lobby", "AXIS", "Q6135-LE", "AC-CC-8E-1A-00-05", "root", "lobby-Ptz", "Recording", 1},
    {demo_device::kServerRoom, "Server Room", "Bosch", "FLEXIDOME IP 3000i", "00-07-5F-8A-00-06", "service",
     "srv-Room6", "Online", 0},
    {demo_device::kFenceNorth, "Fence North", "Hikvision", "DS-2CD2T47G2-L", "C0-56-E3-00-00-07", "admin",
     "old-Password", "Unauthorized", 0},
    {demo_device::kFenceSouth, "Fence South", "Hikvision", "DS-2CD2T47G2-L", "C0-56-E3-00-00-08", "admin", "fence-Cam8",
     "Recording", 0},
    {demo_device::kWarehouse, "Warehouse", "axis", "M3106-L Mk II", "AC-CC-8E-1A-00-09", "root", "wh-Cam9", "Offline",
     2},
    {demo_device::kIoModule, "Gate I/O", "Axis", "P8221", "AC-CC-8E-1A-00-0A", "root", "io-Module", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0b", "Yard East 1", "Bosch", "DINION IP 5000", "00-07-5F-8A-00-0B", "service",
     "yard-E1", "Recording", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0c", "Yard East 2", "Bosch", "DINION IP 5000", "00-07-5F-8A-00-0C", "service",
     "yard-E2", "Recording", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0d", "Yard West", "", "Generic ONVIF", "00-12-34-56-00-0D", "", "", "Online",
     0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0e", "Parking Entrance", "Hikvision", "DS-2CD2643G2-IZS", "C0-56-E3-00-00-0E",
     "admin", "park-In14", "Recording", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a0f", "Parking Exit", "Hikvision", "DS-2CD2643G2-IZS", "C0-56-E3-00-00-0F",
     "admin", "park-Out15", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a10", "Truck Scale", "AXIS", "P3265-LVE", "AC-CC-8E-1A-00-10", "root",
     "scale-Cam16", "Online", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a11", "Office Corridor", "axis", "M3086-V", "AC-CC-8E-1A-00-11", "root",
     "office-17", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a12", "Reception", "Axis", "M3086-V", "AC-CC-8E-1A-00-12", "root",
     "reception-18", "Recording", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a13", "Canteen", "", "IPC-HDBW2431E", "00-12-34-56-00-13", "admin", "canteen-19",
     "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a14", "Workshop", "Hanwha", "QNV-8080R", "00-16-6C-D1-00-14", "admin", "",
     "Unauthorized", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a15", "Fuel Station", "Bosch", "AUTODOME IP 4000i", "00-07-5F-8A-00-15",
     "service", "fuel-21", "Offline", 2},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a16", "Container Stack A", "Hikvision", "DS-2DE4425IW-DE", "C0-56-E3-00-00-16",
     "admin", "stack-A22", "Recording", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a17", "Container Stack B", "Hikvision", "DS-2DE4425IW-DE", "C0-56-E3-00-00-17",
     "admin", "stack-B23", "Recording", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a18", "Rail Siding", "AXIS", "Q1786-LE", "AC-CC-8E-1A-00-18", "root", "rail-24",
     "Offline", 3},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a19", "Wash Bay", "", "Generic ONVIF", "00-12-34-56-00-19", "", "", "Offline",
     3},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1a", "Cold Store", "Hanwha", "XNV-6012M", "00-16-6C-D1-00-1A", "admin",
     "cold-26", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1b", "Roof East", "axis", "Q6075-E", "AC-CC-8E-1A-00-1B", "root", "roof-E27",
     "Online", 1},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1c", "Roof West", "Axis", "Q6075-E", "AC-CC-8E-1A-00-1C", "root", "",
     "Unauthorized", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1d", "Back Door", "Bosch", "FLEXIDOME IP 3000i", "00-07-5F-8A-00-1D", "service",
     "back-29", "Recording", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1e", "Bike Shed", "", "", "", "", "", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a1f", "Mail Room", "Hikvision", "DS-2CD2143G2-I", "C0-56-E3-00-00-1F", "admin",
     "mail-31", "Online", 0},
    {"3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a20", "Guard House", "Hanwha", "XND-6080RV", "00-16-6C-D1-00-20", "admin",
     "guard-32", "Recording", 1},
};

}  // namespace

void seedDemoDevices(SimState& state) {
    // Starts at 1 because entry 0 is an empty placeholder that only keeps the positions right;
    // storing it would add a server without an ID.
    for (std::size_t i = 1; i < kServers.size(); ++i) putServer(state.servers, kServers[i]);
    for (const auto& row : kCameras) {
        // For example "Fuel Station" has server 2 and gets the ID of "Warehouse NVR", ending in
        // 02's successor 0003, while "Gate" has server 0 and gets whatever ID this simulator runs
        // under.
        const std::string& serverId = row.server == 0 ? state.serverId : kServers[row.server].id;
        // The values are matched by position, so their order has to follow the members of
        // SimDevice. Nearly all are text, and a swapped pair would still compile.
        putDevice(state.devices,
                  {row.id, row.name, row.vendor, row.model, row.mac, row.user, row.password, row.status, serverId});
    }
}

}  // namespace vyrn::vms_sim
