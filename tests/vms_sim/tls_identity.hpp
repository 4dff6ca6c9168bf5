// A throw-away self-signed certificate (EC P-256, CN=localhost) made when the simulator starts.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::vms_sim {

struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

// Valid from an hour ago for a year, for DNS `commonName` and IP 127.0.0.1.
platform::Result<TlsIdentity> makeSelfSignedIdentity(std::string_view commonName = "localhost");

}  // namespace vyrn::vms_sim
