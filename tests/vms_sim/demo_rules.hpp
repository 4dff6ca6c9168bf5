// The sample rules of `--seed demo`: a handful of ordinary site rules, as a fresh site has after
// someone set it up, in the shape of the running version's rule API.
#pragma once

namespace vyrn::vms_sim {

struct SimState;

void seedDemoRules(SimState& state);

}  // namespace vyrn::vms_sim
