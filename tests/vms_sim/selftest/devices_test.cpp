// Servers and cameras: how each API version lists them, the demo site, the synthetic cameras
// and the control API that changes them.
#include <gtest/gtest.h>

#include <set>

#include "sim_harness.hpp"
#include "support/process.hpp"
#include "vms_sim/demo_site.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

constexpr const char* kCameraA = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr const char* kCameraB = "0a1b2c3d-0000-4000-8000-00000000000b";

struct ListCase {
    const char* version;
    const char* api;
    // Also selects where the server's endpoints are expected: at the top level when true, under
    // "network" when false.
    bool bracedDeviceIds;
};

TEST(Devices, EachApiListsServersAndCamerasInItsOwnShape) {
    const std::vector<ListCase> table = {
        {"5.1.5", "v2", true},
        {"6.2.0", "v2", true},
        {"6.2.0", "v4", false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(c.version) + " " + c.api);
        // Each row starts its own simulator, so devices put for one version do not show up in the
        // next.
        SimHarness h(optionsFor(c.version));
        ASSERT_TRUE(h.started);
        // Given in capitals and braces, in reverse name order; B has no vendor.
        h.sim.putDevice({"{0A1B2C3D-0000-4000-8000-00000000000B}", "B", "", "M2", "", "u2", "", "Offline", ""});
        // The last value, the server ID, is left empty. The listing is expected to show this
        // simulator's own ID in its place.
        h.sim.putDevice({kCameraA, "A", "Axis", "M1", "AC-CC-8E-00-00-0A", "u1", "p1", "Recording", ""});
        std::string token = h.login();
        std::string api = std::string("/rest/") + c.api;
        std::string serverId = h.sim.serverId();  // braced
        // Takes a bare ID and gives the spelling this row's API uses for device and server
        // references inside a device.
        auto spelled = [&](std::string bare) { return c.bracedDeviceIds ? "{" + bare + "}" : bare; };

        auto devices = SimHarness::parse(h.request("GET", api + "/devices", {}, token));
        ASSERT_EQ(devices.size(), 2u) << devices.dump();
        // Without _orderBy the devices come in the order they were put, so B is first although A
        // sorts before it.
        const Json& b = devices[0];
        const Json& a = devices[1];
        EXPECT_EQ(b.value("id", ""), spelled(kCameraB));
        EXPECT_FALSE(b.contains("vendor")) << "an empty vendor is left out";
        EXPECT_EQ(a.value("id", ""), spelled(kCameraA));
        // serverId is 38 characters with its braces; substr(1, 36) cuts out the bare UUID, which
        // spelled then wraps again for v2.
        EXPECT_EQ(a.value("serverId", ""), spelled(serverId.substr(1, 36)));
        EXPECT_EQ(a.value("vendor", ""), "Axis");
        EXPECT_EQ(a.value("status", ""), "Recording");
        EXPECT_EQ(a.value("deviceType", ""), "Camera");
        EXPECT_EQ(a["credentials"], (Json{{"user", "u1"}, {"password", "p1"}}));
        // Only the presence of these fields is checked, not their values.
        for (const char* field : {"physicalId", "url", "typeId", "mac", "model"})
            EXPECT_TRUE(a.contains(field)) << field;

        // _orderBy=name turns the order round to A, B. _with keeps just the named fields, and the
        // dotted path reaches into the nested object, so the user stays while the password and the
        // ID drop out.
        auto shaped =
            SimHarness::parse(h.request("GET", api + "/devices?_orderBy=name&_with=name,credentials.user", {}, token));
        EXPECT_EQ(
            shaped,
            Json::parse(R"([{"name":"A","credentials":{"user":"u1"}},{"name":"B","credentials":{"user":"u2"}}])"));

        auto servers = SimHarness::parse(h.request("GET", api + "/servers", {}, token));
        ASSERT_EQ(servers.size(), 1u);
        const Json& self = servers[0];
        EXPECT_EQ(self.value("id", ""), serverId) << "server IDs keep their braces on both APIs";
        EXPECT_EQ(self.value("name", ""), "vms-sim");
        EXPECT_EQ(self.value("status", ""), "Online");
        EXPECT_EQ(self.value("version", ""), h.sim.fullVersion());
        EXPECT_EQ(self.value("url", ""), "https://127.0.0.1:" + std::to_string(h.sim.port()));
        EXPECT_EQ(self["osInfo"],
                  (Json{{"platform", "linux_x64"}, {"variant", "ubuntu"}, {"variantVersion", "22.04"}}));
        // The port is known only once the simulator runs, so the expected address is built from
        // it.
        Json endpoints = Json::array({"127.0.0.1:" + std::to_string(h.sim.port())});
        if (c.bracedDeviceIds) {
            EXPECT_EQ(self["endpoints"], endpoints);
        } else {
            EXPECT_EQ(self["network"]["endpoints"], endpoints);
            EXPECT_FALSE(self.contains("endpoints"));
        }
    }
}

TEST(Devices, ServerWithoutStatusIsListedWithoutOne) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    // The third value is the status. Left empty, it must be missing from the listing, not sent as
    // an empty string.
    h.sim.putServer({"5e7a0c31-0000-4000-8000-000000000001", "Spare", "", "windows", "Windows 11", "10.0.22631", {}});
    auto servers = SimHarness::parse(h.request("GET", "/rest/v4/servers", {}, h.login()));
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_FALSE(servers[1].contains("status")) << servers[1].dump();
    // The default "-" tells a missing url from an empty one: the field must be there and hold "".
    EXPECT_EQ(servers[1].value("url", "-"), "");
}

TEST(Devices, DemoSiteHasServersInSeveralStatesAndCamerasOfMixedVendors) {
    SimOptions options = optionsFor("6.2.0");
    options.seedDemo = true;
    // Builds the state directly, without starting a simulator, since only the seeded data is
    // examined.
    auto state = makeSimState(options);
    ASSERT_TRUE(state) << state.error().text();

    std::set<std::string> serverIds, serverStatuses, platforms;
    for (const auto& server : state->servers) {
        serverIds.insert(server.id);
        serverStatuses.insert(server.status);
        platforms.insert(server.platform);
    }
    // The simulator's own server comes first in the list.
    EXPECT_EQ(state->servers.front().id, state->serverId);
    EXPECT_GE(state->servers.size(), 3u);
    EXPECT_TRUE(serverStatuses.contains("Online") && serverStatuses.contains("Offline")) << serverStatuses.size();
    EXPECT_GE(serverStatuses.size(), 3u);
    EXPECT_GE(platforms.size(), 2u);

    std::set<std::string> vendors, statuses;
    for (const auto& camera : state->devices) {
        vendors.insert(camera.vendor);
        statuses.insert(camera.status);
        // Each camera must belong to one of the seeded servers, so the IDs collected in the loop
        // above have to be complete by now.
        EXPECT_TRUE(serverIds.contains(camera.serverId)) << camera.name;
    }
    EXPECT_GE(state->devices.size(), 24u);
    // The three spellings of Axis are separate entries in the set, so the demo data must hold them
    // all, along with a camera that has no vendor.
    for (const char* vendor : {"Axis", "AXIS", "axis", "Hanwha", "Bosch", "Hikvision", ""}) {
        EXPECT_TRUE(vendors.contains(vendor)) << "vendor \"" << vendor << "\"";
    }
    // An exact match: a camera with a fifth status fails this just as a missing status does.
    EXPECT_EQ(statuses, (std::set<std::string>{"Online", "Recording", "Unauthorized", "Offline"}));

    // The cameras the demo rules name are there under their names.
    const std::vector<std::pair<const char*, const char*>> named = {
        {demo_device::kGate, "Gate"},           {demo_device::kDock1, "Dock 1"},
        {demo_device::kDock3, "Dock 3"},        {demo_device::kFenceNorth, "Fence North"},
        {demo_device::kWarehouse, "Warehouse"}, {demo_device::kIoModule, "Gate I/O"},
    };
    for (const auto& [id, name] : named) {
        const SimDevice* camera = findDevice(state->devices, id);
        // Stops before the pointer is used when the demo site lacks the camera.
        ASSERT_NE(camera, nullptr) << name;
        EXPECT_EQ(camera->name, name);
    }
}

TEST(Devices, SyntheticCamerasAreNumberedAndTheSameOnEveryStart) {
    SimOptions options = optionsFor("6.2.0");
    // Cameras carry the server's ID, and the two device lists are compared whole, so both states
    // are given the same fixed ID.
    options.serverId = "5e7a0c31-0000-4000-8000-0000000000ff";
    options.cameras = 1000;
    auto first = makeSimState(options);
    auto second = makeSimState(options);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->devices.size(), 1000u);
    EXPECT_EQ(first->devices, second->devices);

    std::set<std::string> ids, vendors, statuses;
    for (const auto& camera : first->devices) {
        ids.insert(camera.id);
        vendors.insert(camera.vendor);
        statuses.insert(camera.status);
        EXPECT_EQ(camera.serverId, first->serverId);
    }
    // The set drops duplicates, so 1000 entries for 1000 cameras means that no ID occurs twice.
    EXPECT_EQ(ids.size(), 1000u);
    // Numbering starts at 1 and is padded to four digits.
    EXPECT_EQ(first->devices.front().name, "Camera 0001");
    EXPECT_EQ(first->devices.back().name, "Camera 1000");
    EXPECT_TRUE(vendors.contains("Axis") && vendors.contains("AXIS") && vendors.contains("")) << vendors.size();
    EXPECT_GE(statuses.size(), 4u);
}

// Runs a control request that is meant to succeed and returns its JSON. A status other than 200 is
// recorded as a failure but does not stop the test. The false argument makes a body that is not
// JSON give a discarded value instead of throwing. Requests meant to be refused call httpRequest
// themselves.
Json controlJson(int port, std::string_view method, std::string_view path, std::string_view body = {}) {
    auto reply = test::httpRequest(port, method, path, body);
    EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body;
    return Json::parse(reply.body, nullptr, false);
}

TEST(Devices, ControlApiAddsListsReplacesAndClears) {
    SimOptions options = optionsFor("6.2.0");
    options.controlPort = 0;
    SimHarness h(options);
    ASSERT_TRUE(h.started);
    // Read back from the running simulator, because the options hold only 0 and not the port in
    // use.
    int control = h.sim.controlPort();

    Json added = controlJson(control, "POST", "/control/devices",
                             R"([{"id":"{0A1B2C3D-0000-4000-8000-00000000000A}","name":"A","vendor":"Axis",
                                  "user":"root","password":"pw","status":"Online"},
                                 {"id":"0a1b2c3d-0000-4000-8000-00000000000b","name":"B"}])");
    // The reply names the IDs in the order sent and in bare lower-case form, whatever spelling the
    // request used.
    EXPECT_EQ(added, (Json{{"ids", Json::array({kCameraA, kCameraB})}}));
    // A single object is accepted as well as an array. The capitals must resolve to the B added
    // above, so the list stays at two.
    controlJson(control, "POST", "/control/devices", R"({"id":"0A1B2C3D-0000-4000-8000-00000000000B","name":"B2"})");
    Json listed = controlJson(control, "GET", "/control/devices");
    ASSERT_EQ(listed.size(), 2u) << "the same ID in another spelling replaces";
    // Fields the request left out are listed as empty strings, except serverId, which is filled
    // with this server's bare ID. The password is listed in clear text.
    EXPECT_EQ(listed[0], (Json{{"id", kCameraA},
                               {"name", "A"},
                               {"vendor", "Axis"},
                               {"model", ""},
                               {"mac", ""},
                               {"user", "root"},
                               {"password", "pw"},
                               {"status", "Online"},
                               {"serverId", h.sim.serverId().substr(1, 36)}}));
    EXPECT_EQ(listed[1].value("name", ""), "B2");

    // In turn: no ID, an ID that is not a UUID, a field of the wrong type, an unknown field, a
    // good entry followed by a bad one, and text that is not JSON.
    const std::vector<std::string> refused = {
        R"({"name":"no id"})",
        R"({"id":"not-a-uuid"})",
        R"({"id":"0a1b2c3d-0000-4000-8000-00000000000c","vendor":5})",
        R"({"id":"0a1b2c3d-0000-4000-8000-00000000000c","colour":"red"})",
        R"([{"id":"0a1b2c3d-0000-4000-8000-00000000000c"},{"id":"bad"}])",
        "not json",
    };
    for (const auto& body : refused) {
        EXPECT_EQ(test::httpRequest(control, "POST", "/control/devices", body).status, 400) << body;
    }
    // The fifth body is the telling one: taking entries while reading them would leave its first
    // camera behind and make three.
    EXPECT_EQ(h.sim.devices().size(), 2u) << "nothing of a refused list is taken";

    controlJson(control, "DELETE", "/control/devices");
    EXPECT_TRUE(controlJson(control, "GET", "/control/devices").empty());
    // The REST listing is asked too, to show that both APIs work on the same devices.
    EXPECT_TRUE(SimHarness::parse(h.request("GET", "/rest/v2/devices", {}, h.login())).empty());

    Json server = controlJson(control, "POST", "/control/servers",
                              R"({"id":"5e7a0c31-0000-4000-8000-000000000002","name":"Yard","status":"Offline",
                                  "platform":"windows","variant":"Windows 10","variantVersion":"10.0.19045",
                                  "endpoints":["10.0.0.2:7001"]})");
    EXPECT_EQ(server, (Json{{"ids", Json::array({"5e7a0c31-0000-4000-8000-000000000002"})}}));
    // Must leave the list unchanged, which the count of two below confirms.
    EXPECT_EQ(test::httpRequest(control, "POST", "/control/servers", R"({"id":"x","endpoints":"a"})").status, 400);
    Json servers = controlJson(control, "GET", "/control/servers");
    ASSERT_EQ(servers.size(), 2u);
    // The control API lists server IDs bare, unlike the REST API, so the braces are cut off before
    // comparing.
    EXPECT_EQ(servers[0].value("id", ""), h.sim.serverId().substr(1, 36));
    EXPECT_EQ(servers[1]["endpoints"], Json::array({"10.0.0.2:7001"}));
    // Unlike the same call on devices, this does not empty the list: it drops the added server and
    // keeps the simulator's own entry.
    controlJson(control, "DELETE", "/control/servers");
    ASSERT_EQ(h.sim.servers().size(), 1u) << "this server stays";
    EXPECT_EQ(h.sim.servers()[0].name, "vms-sim");
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
