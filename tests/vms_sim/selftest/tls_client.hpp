// A minimal HTTPS client for the self-test: one exchange per fresh connection, certificate
// verification off (the simulator's certificate is self-signed), a deadline for the whole
// exchange so a stalled server shows as a timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrn::vms_sim::selftest {

struct TlsReply {
    int status = 0;     // 0: no answer, see error
    std::string error;  // "connection refused", "timeout", ...
    std::string contentType;
    std::string body;
};

TlsReply httpsRequest(std::uint16_t port, std::string_view method, std::string_view target, std::string_view body = {},
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace vyrn::vms_sim::selftest
