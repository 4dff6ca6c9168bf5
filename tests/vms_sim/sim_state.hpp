// Everything the simulated VMS knows, as plain data: no locks, sockets or clocks inside, so
// the request handlers that read and change it can be tested directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "vms_sim/camera_images.hpp"
#include "vms_sim/devices.hpp"
#include "vms_sim/rule_store.hpp"
#include "vms_sim/sessions.hpp"
#include "vms_sim/sim_options.hpp"
#include "vms_sim/sim_version.hpp"
#include "vms_sim/users.hpp"

namespace vyrn::vms_sim {

// A generic event the VMS received (api/createEvent or rest/v4/events/generic).
struct GenericEvent {
    std::string path;  // the API it came through, without the proxy prefix or query
    std::string source;
    std::string caption;
    std::string description;
    std::string state;  // as sent; empty when the client sent none
};

struct SimState {
    SimVersion version;
    std::string serverId;    // bare lower-case UUID
    std::uint16_t port = 0;  // the HTTPS port, reported by servers/this/info
    bool modernDeleteNoContent = false;
    std::chrono::seconds sessionLifetime{2592000};
    UserStore users;
    SessionStore sessions;
    RuleStore rules;
    std::vector<GenericEvent> events;
    std::vector<SimServer> servers;  // this one first
    std::vector<SimDevice> devices;
    ImageCache images;  // the cameras' thumbnails encoded so far

    std::string serverIdBraced() const { return "{" + serverId + "}"; }
    std::string serverIdHex() const;  // the 32 hex digits, no hyphens
};

// A fresh state: version checked, server ID chosen, this server listed, the admin and the
// viewer accounts made, and the demo site and synthetic cameras when asked for.
platform::Result<SimState> makeSimState(const SimOptions& options);

}  // namespace vyrn::vms_sim
