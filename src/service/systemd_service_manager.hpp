// The service manager of Linux: the service is a systemd unit driven through systemctl, run by a
// system account of its own (getent, useradd, chown), from a copy of the program in the install
// directory. Every program runs through the CommandRunner and every wait through the Pause, so
// tests script the system and record the waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "service/command_runner.hpp"
#include "service/install_marker.hpp"
#include "service/service_manager.hpp"

namespace vyrn::service {

// Waits between two looks at the service's state.
using Pause = std::function<void(std::chrono::milliseconds)>;

// The real pause: this thread sleeps (a command process has nothing else to do meanwhile).
void pauseFor(std::chrono::milliseconds duration);

struct SystemdLayout {
    std::filesystem::path unitDirectory = "/etc/systemd/system";  // where the unit file is written
    std::string user = "vyrn";                                    // the account and group the service runs as
};

class SystemdServiceManager final : public ServiceManager {
public:
    SystemdServiceManager(std::unique_ptr<CommandRunner> runner, SystemdLayout layout, Pause pause);

    platform::Status installService(std::string_view serviceName, std::string_view sourcePath, std::string_view port,
                                    std::string_view installDir) override;
    platform::Status uninstallService(std::string_view serviceName, bool purge) override;
    platform::Status startService(std::string_view serviceName) override;
    platform::Status stopService(std::string_view serviceName) override;
    bool serviceExists(std::string_view serviceName) override;
    // True for the superuser: systemctl, useradd and the unit directory need root.
    bool isAdmin() override;

private:
    enum class State { Stopped, StartPending, StopPending, Running };

    // systemctl with the arguments; a non-zero exit is an error holding what it printed.
    platform::Status systemctl(std::vector<std::string> arguments);
    // Success when the unit is loaded; otherwise why not ("not loaded", systemctl's output).
    platform::Status checkLoaded(const std::string& unit);
    platform::Result<State> queryState(const std::string& unit);
    platform::Status requestStop(const std::string& unit);
    // Up to `queries` looks at the state, each after a pause of `interval`, until it is stopped;
    // the outcome is logged. True when a look saw it stopped.
    bool waitForStop(const std::string& unit, int queries, std::chrono::milliseconds interval);
    // The program the installed unit file runs.
    platform::Result<std::filesystem::path> installedExecutable(const std::string& unit);
    std::filesystem::path unitFile(const std::string& unit) const;
    // Removes the unit file; one already gone is no failure.
    platform::Status removeUnitFile(const std::string& unit) const;

    // Steps of an install, in the order it takes them.
    platform::Status stopForUpdate(const std::string& unit);
    platform::Status copyProgram(int sourceFd, const std::filesystem::path& destination);
    // True when it wrote a new config.json.
    platform::Result<bool> writeConfigIfMissing(const std::filesystem::path& etcDir, std::string_view port);
    platform::Status prepareServiceUser(const std::filesystem::path& installDir, const InstallRecord& record);
    platform::Status removeOldRegistration(const std::string& unit, const std::filesystem::path& installDir);
    void removeOldDirectory(const std::filesystem::path& oldDir, const std::filesystem::path& installDir);
    // The unit of the program in installDir serving on `port`.
    platform::Status registerUnit(const std::string& unit, const std::filesystem::path& installDir,
                                  std::string_view port);

    std::unique_ptr<CommandRunner> runner_;
    SystemdLayout layout_;
    Pause pause_;
};

}  // namespace vyrn::service
