/*
 * Builds the state a simulator starts with from its options. The version, camera count and server
 * ID are checked before users, the server entry and devices go in, and the first failure returns
 * an error instead of a half-filled state. The server ID has to be settled early, because the
 * server entry and the synthetic cameras are made from it.
 */
#include "vms_sim/sim_state.hpp"

#include "platform/crypto.hpp"
#include "vms_sim/demo_devices.hpp"
#include "vms_sim/demo_rules.hpp"
#include "vms_sim/ids.hpp"
#include "vms_sim/synthetic_cameras.hpp"

namespace vyrn::vms_sim {

// Drops the dashes, so a UUID of 36 characters gives the 32 that stand in the prefix of session
// tokens.
std::string SimState::serverIdHex() const {
    std::string hex;
    for (char c : serverId) {
        if (c != '-') hex.push_back(c);
    }
    return hex;
}

platform::Result<SimState> makeSimState(const SimOptions& options) {
    auto version = parseSimVersion(options.version);
    if (!version) return platform::Error("failed to set up the simulated VMS", version.error());

    // Zero is allowed and is the default; only a negative count is refused.
    if (options.cameras < 0) return platform::Error("failed to set up the simulated VMS: a negative number of cameras");

    SimState state;
    state.version = *version;
    state.modernDeleteNoContent = options.modernDeleteNoContent;
    state.sessionLifetime = options.sessionLifetime;
    if (options.serverId.empty()) {
        auto id = platform::uuidV4();
        if (!id) return platform::Error("failed to set up the simulated VMS", id.error());
        state.serverId = *id;
    } else {
        // The ID is normalised first and the result is what gets checked, while the error quotes
        // the text as it was given.
        state.serverId = canonicalId(options.serverId);
        if (!isUuid(state.serverId)) {
            return platform::Error("failed to set up the simulated VMS: server ID is not a UUID: " + options.serverId);
        }
    }

    // The admin has a fixed ID, the same in each simulator, while the viewer below gets a random
    // one each time.
    state.users.put({std::string(kBuiltinAdminId), options.adminName, options.adminPassword, true, true});
    auto viewerId = platform::uuidV4();
    if (!viewerId) return platform::Error("failed to set up the simulated VMS", viewerId.error());
    state.users.put({*viewerId, options.viewerName, options.viewerPassword, false, false});

    state.servers.push_back(thisServer(state.serverId));

    // Seeding works on the state itself, so it runs once the users and this server are in place.
    if (options.seedDemo) {
        seedDemoRules(state);
        seedDemoDevices(state);
    }
    // Appended after any demo seeding, so synthetic cameras add to the devices already there and
    // do not replace them.
    for (auto& camera : syntheticCameras(options.cameras, state.serverId)) state.devices.push_back(std::move(camera));
    return state;
}

}  // namespace vyrn::vms_sim
