// Many cameras made from their number (`--cameras N`), for benchmarks and tests of long lists:
// the same cameras on every start, named "Camera 0001" on, with a spread of vendors in mixed
// case (some with none), credentials and statuses.
#pragma once

#include <string>
#include <vector>

#include "vms_sim/devices.hpp"

namespace vyrn::vms_sim {

// `count` cameras on the server of that ID; the ID of camera n (from 1) ends in n in hex:
// "5ca1ab1e-0000-4000-8000-000000000001".
std::vector<SimDevice> syntheticCameras(int count, const std::string& serverId);

}  // namespace vyrn::vms_sim
