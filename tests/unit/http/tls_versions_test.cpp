// The TLS versions the WinHTTP client offers: the best the system takes, never its defaults.
#include "http/tls_versions.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vyrn::http {
namespace {

TEST(TlsVersions, TheBestChoiceTheSystemTakesAndNeverItsDefaults) {
    struct Case {
        std::string name;
        std::vector<bool> taken;  // the system's answer to each choice in turn
        std::vector<TlsVersions> offered;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"TLS 1.3 known", {true}, {TlsVersions::Tls12And13}, ""},
        {"no TLS 1.3 on this system", {false, true}, {TlsVersions::Tls12And13, TlsVersions::Tls12}, ""},
        {"neither taken",
         {false, false},
         {TlsVersions::Tls12And13, TlsVersions::Tls12},
         "failed to set TLS versions: The parameter is incorrect."},
    };
    for (const auto& c : cases) {
        std::vector<TlsVersions> offered;
        auto status = offerTlsVersions([&](TlsVersions versions) -> platform::Status {
            offered.push_back(versions);
            if (c.taken.at(offered.size() - 1)) return {};
            return platform::Error("The parameter is incorrect.");
        });
        EXPECT_EQ(offered, c.offered) << c.name;
        EXPECT_EQ(status.ok() ? "" : status.error().text(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::http
