// Faults a test can switch on in the simulated VMS, and the answers they force.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "http/http.hpp"
#include "platform/error.hpp"

namespace vyrn::vms_sim {

struct Faults {
    bool down = false;                   // the HTTPS port is closed: connections are refused
    bool stall = false;                  // requests are read and never answered
    std::chrono::milliseconds delay{0};  // added before every answer
    bool garbage = false;                // 200 with a body that is not JSON
    bool status500 = false;              // 500 to every request
    bool unauthorized = false;           // 401 to every request, logins included
};

// The answer a fault forces instead of the normal one: unauthorized before status500 before
// garbage. Down, stall and delay act in the transport and force no answer here.
std::optional<http::HttpResponse> forcedAnswer(const Faults& faults);

// {"down":false,"stall":false,"delayMs":0,"garbage":false,"status500":false,"unauthorized":false}
nlohmann::ordered_json faultsJson(const Faults& faults);

// Applies the keys present in `patch` (same names as faultsJson) and leaves the others; fails
// on an unknown key or a value of the wrong type, changing nothing then.
platform::Result<Faults> patchedFaults(Faults faults, const nlohmann::ordered_json& patch);

}  // namespace vyrn::vms_sim
