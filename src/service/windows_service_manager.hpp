// The service manager of Windows: the service is registered with the Windows service control
// manager and runs a copy of the program kept in the install directory. Every call to the
// service control manager goes through the ScmApi, every question about the system's folders and
// every ACL through the WindowsFolders, and every wait through the Pause, so tests script the
// system and record the waits on any platform.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/event_log.hpp"
#include "service/scm_api.hpp"
#include "service/service_manager.hpp"
#include "service/windows_folders.hpp"

namespace vyrn::service {

// Waits between two looks at the service's state (the same type the systemd manager takes).
using Pause = std::function<void(std::chrono::milliseconds)>;

// The name the service manager shows for the service.
inline constexpr std::string_view kServiceDisplayName = "Vyrn Server";

// What the service manager does after failures of the service: restarts after 30, 60, then
// 120 s, the count reset after a day, a server that ended by itself (an error exit code) included.
// The Windows installer package sets the same.
RecoveryActions serviceRecoveryActions();

class WindowsServiceManager final : public ServiceManager {
public:
    WindowsServiceManager(std::unique_ptr<ScmApi> scm, std::unique_ptr<WindowsFolders> folders, Pause pause);

    platform::Status installService(std::string_view serviceName, std::string_view sourcePath, std::string_view port,
                                    std::string_view installDir) override;
    platform::Status uninstallService(std::string_view serviceName, bool purge) override;
    platform::Status startService(std::string_view serviceName) override;
    platform::Status stopService(std::string_view serviceName) override;
    bool serviceExists(std::string_view serviceName) override;
    // True for members of the built-in Administrators group, who alone reach the service manager.
    bool isAdmin() override;

    // The Event Log source of the service's warnings and errors: an install registers it, an
    // uninstall removes it. Without one (the default) the Event Log is left alone.
    void useEventLogSources(std::unique_ptr<EventLogSources> sources) { eventLogSources_ = std::move(sources); }

private:
    platform::Result<std::unique_ptr<ScmConnection>> connect();
    SystemDirectories systemDirectories();
    // Makes the directory with its missing parents; each it made gets that access. True when it
    // made `dir` itself.
    platform::Result<bool> makeProtectedDirectory(const std::filesystem::path& dir, platform::DirectoryAccess access);
    // Up to `queries` looks at the state, each after a pause of `interval`, until it is stopped;
    // the outcome is logged. True when a look saw it stopped.
    bool waitForStop(ScmService& service, int queries, std::chrono::milliseconds interval);

    // Steps of an install, in the order it takes them.
    platform::Status stopForUpdate(ScmService& service);
    platform::Status copyProgram(std::istream& source, const std::filesystem::path& destination);
    platform::Status removeOldRegistration(ScmConnection& scm, std::string_view serviceName,
                                           const std::filesystem::path& installDir, const SystemDirectories& system);
    void removeOldDirectory(const std::filesystem::path& oldDir, const std::filesystem::path& installDir,
                            const SystemDirectories& system);
    void configureRecovery(ScmService& service);
    // Failures are warnings: the service runs without its Event Log source all the same.
    void registerEventLogSource();
    void removeEventLogSource();

    std::unique_ptr<ScmApi> scm_;
    std::unique_ptr<WindowsFolders> folders_;
    Pause pause_;
    std::unique_ptr<EventLogSources> eventLogSources_;
};

}  // namespace vyrn::service
