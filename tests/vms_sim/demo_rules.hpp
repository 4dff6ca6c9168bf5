// The sample rules of `--seed demo`: the few dozen rules of an ordinary site (demo_site.cpp),
// in the shape of the running version's rule API.
#pragma once

namespace vyrn::vms_sim {

struct SimState;

void seedDemoRules(SimState& state);

}  // namespace vyrn::vms_sim
