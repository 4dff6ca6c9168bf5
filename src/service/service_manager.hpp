// Installing, removing and controlling the program as a system service, behind one interface
// with one implementation per platform: systemd on Linux (systemd_service_manager), the Windows
// service manager on Windows. The platform's choices are made in service_<platform>.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Installs (or reinstalls over an existing registration): copies sourcePath, the file the
    // program was started from, into installDir, writes a new etc/config.json holding port unless
    // one is there, and registers the copy. The service is left stopped.
    virtual platform::Status installService(std::string_view serviceName, std::string_view sourcePath,
                                            std::string_view port, std::string_view installDir) = 0;

    // Stops and removes the service and what the installer placed, nothing else
    // (removeInstalledFiles). The configuration and the database (etc/ and var/ of the
    // installation) are kept unless purge is set. On success the
    // caller logs "Service uninstalled successfully." and ends the process with status 0;
    // implementations do neither, so that the command code stays the one place that ends a
    // command process.
    virtual platform::Status uninstallService(std::string_view serviceName, bool purge) = 0;

    // Asks for the service to start, without waiting for it to run.
    virtual platform::Status startService(std::string_view serviceName) = 0;

    // Stops the service and waits for it to be stopped.
    virtual platform::Status stopService(std::string_view serviceName) = 0;

    // True when a service of that name is registered; any failure counts as false.
    virtual bool serviceExists(std::string_view serviceName) = 0;

    // True when the process may manage services; any failure counts as false.
    virtual bool isAdmin() = 0;
};

// The service manager of the platform the program was built for.
std::unique_ptr<ServiceManager> platformServiceManager();

// True when the process was started by the platform's service manager to run as the service.
platform::Result<bool> isWindowsService();

// Where an install puts the program unless told otherwise.
std::string_view defaultInstallDirectory();

// How the help text names the platform's services ("Windows service", "systemd service") and who
// may manage them ("an administrator", "root").
std::string_view serviceKindName();
std::string_view serviceAdministratorName();

}  // namespace vyrn::service
