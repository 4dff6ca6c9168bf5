// The simulator's plain-HTTP control API (paths listed in vms_simulator.hpp), as a handler.
#pragma once

#include "http/http.hpp"

namespace vyrn::vms_sim {

class VmsSimulator;

void handleControlRequest(VmsSimulator& sim, http::HttpResponse& response, const http::HttpRequest& request);

}  // namespace vyrn::vms_sim
