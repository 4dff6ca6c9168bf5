// The servers and cameras of the demo site (`--seed demo`), the logistics yard of
// demo_site.hpp: four servers in different states and a few dozen cameras, among them those
// the demo rules name.
#pragma once

namespace vyrn::vms_sim {

struct SimState;

// Adds them beside this server, which keeps its ID and stays "Online".
void seedDemoDevices(SimState& state);

}  // namespace vyrn::vms_sim
