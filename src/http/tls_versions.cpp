#include "http/tls_versions.hpp"

namespace vyrn::http {

platform::Status offerTlsVersions(const std::function<platform::Status(TlsVersions)>& set) {
    platform::Status last;
    for (TlsVersions versions : {TlsVersions::Tls12And13, TlsVersions::Tls12}) {
        last = set(versions);
        if (last.ok()) return last;
    }
    return platform::Error("failed to set TLS versions", last.error());
}

}  // namespace vyrn::http
