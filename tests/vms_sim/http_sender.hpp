// Plain-HTTP requests of rule actions: one exchange on a fresh connection, bounded by a time
// limit and given up at once when the simulator stops.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "http/http.hpp"

namespace vyrn::vms_sim {

struct OutgoingRequest {
    std::string method;
    std::string host;
    std::uint16_t port = 80;
    std::string target;  // path and query, starting with "/"
    std::vector<http::HttpHeader> headers;
    std::string body;
};

struct OutgoingReply {
    int status = 0;     // 0: no answer, see error
    std::string error;  // "connection refused", "timeout", "stopped", ...
    std::string body;
};

OutgoingReply sendPlainHttp(const OutgoingRequest& request, std::chrono::milliseconds timeout, std::stop_token stop);

}  // namespace vyrn::vms_sim
