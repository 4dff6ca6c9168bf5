// The simulator's plain-HTTP control API (paths listed in vms_simulator.hpp), as a handler.
#pragma once

#include "platform/http.hpp"

namespace vyrn::vms_sim {

class VmsSimulator;

void handleControlRequest(VmsSimulator& sim, platform::HttpResponse& response, const platform::HttpRequest& request);

}  // namespace vyrn::vms_sim
