// The control API's JSON for cameras and servers: the SimDevice and SimServer fields under
// their own names, out and in.
//   camera {"id","name","vendor","model","mac","user","password","status","serverId"}
//   server {"id","name","status","platform","variant","variantVersion","endpoints":[text]}
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/error.hpp"
#include "vms_sim/devices.hpp"

namespace vyrn::vms_sim {

nlohmann::ordered_json deviceControlJson(const SimDevice& device);
nlohmann::ordered_json serverControlJson(const SimServer& server);

// One object or an array of them. Each needs an "id" that is a UUID with or without braces;
// the other fields are optional text (endpoints a list of text); a field of another name fails.
// Nothing is taken when one of them fails.
platform::Result<std::vector<SimDevice>> devicesFromControlJson(const nlohmann::ordered_json& body);
platform::Result<std::vector<SimServer>> serversFromControlJson(const nlohmann::ordered_json& body);

}  // namespace vyrn::vms_sim
