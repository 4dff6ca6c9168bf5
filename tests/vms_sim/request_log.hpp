// What the simulated VMS received, in order, for tests to inspect.
#pragma once

#include <string>

namespace vyrn::vms_sim {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as received, proxy prefix included
    std::string body;
    bool hasAuthorization = false;  // the header's presence only; its value is a secret
    // Sent by one of the server's own rule actions to its own API (served in-process), not by
    // a client; hasAuthorization then tells whether the action's URL carried credentials.
    bool internal = false;
};

}  // namespace vyrn::vms_sim
