/*
 * Checks that UnsupportedServiceManager refuses to install, uninstall, start and stop with the
 * same error text, reports the service as absent, and still answers isAdmin.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "service/service_unsupported.hpp"

namespace vyrn::service {
namespace {

TEST(ServiceUnsupported, EveryOperationFails) {
    UnsupportedServiceManager services;
    const std::vector<std::pair<std::string, std::function<platform::Status()>>> operations = {
        {"install", [&] { return services.installService("vyrn", "/bin/vyrn", "8080", "/opt/vyrn"); }},
        {"uninstall", [&] { return services.uninstallService("vyrn", false); }},
        {"start", [&] { return services.startService("vyrn"); }},
        {"stop", [&] { return services.stopService("vyrn"); }},
    };
    for (const auto& [name, operation] : operations) {
        auto error = operation();
        ASSERT_FALSE(error.ok()) << name;
        EXPECT_EQ(error.error().text(), "services are not supported on this platform") << name;
    }
    EXPECT_FALSE(services.serviceExists("vyrn"));
    // Compared with the process's real effective user id, so the test holds for root as well as
    // for an ordinary user.
    EXPECT_EQ(services.isAdmin(), ::geteuid() == 0);
}

}  // namespace
}  // namespace vyrn::service
