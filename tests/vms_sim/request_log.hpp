// What the simulated VMS received, in order, for tests to inspect.
#pragma once

#include <string>

namespace vyrn::vms_sim {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as received, proxy prefix included
    std::string body;
    bool hasAuthorization = false;  // the header's presence only; its value is a secret
};

}  // namespace vyrn::vms_sim
