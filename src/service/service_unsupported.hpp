// A service manager for where the program cannot run as a service.
#pragma once

#include "service/service_manager.hpp"

namespace vyrn::service {

// Every operation fails with "services are not supported on this platform"; no service exists.
class UnsupportedServiceManager final : public ServiceManager {
public:
    platform::Status installService(std::string_view serviceName, std::string_view sourcePath, std::string_view port,
                                    std::string_view installDir) override;
    platform::Status uninstallService(std::string_view serviceName, bool purge) override;
    platform::Status startService(std::string_view serviceName) override;
    platform::Status stopService(std::string_view serviceName) override;
    bool serviceExists(std::string_view serviceName) override;
    // True for the superuser, who would be the one to manage services.
    bool isAdmin() override;
};

}  // namespace vyrn::service
