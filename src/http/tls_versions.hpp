// The TLS versions the HTTPS client offers where it chooses them itself (WinHTTP): TLS 1.2 and 1.3,
// else TLS 1.2 alone, which systems without TLS 1.3 take; never the system's defaults, which
// may still include TLS 1.0 and 1.1.
#pragma once

#include <functional>

#include "platform/error.hpp"

namespace vyrn::http {

enum class TlsVersions {
    Tls12And13,
    Tls12,
};

// Offers the choices through `set` in turn, best first, and stops at the first it takes; when it
// takes none, "failed to set TLS versions: " and the last refusal.
platform::Status offerTlsVersions(const std::function<platform::Status(TlsVersions)>& set);

}  // namespace vyrn::http
