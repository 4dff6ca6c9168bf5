// The platform's choices on Linux: systemd manages the service.
#include <cstdlib>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "service/command_runner.hpp"
#include "service/service_manager.hpp"
#include "service/service_waits.hpp"
#include "service/systemd_notifier.hpp"
#include "service/systemd_service_manager.hpp"

namespace vyrn::service {

namespace {

bool environmentHas(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<ServiceManager> platformServiceManager() {
    return std::make_unique<SystemdServiceManager>(systemCommandRunner(), SystemdLayout{}, pauseFor);
}

// systemd gives every process of a service INVOCATION_ID, and a notify service NOTIFY_SOCKET.
platform::Result<bool> isWindowsService() { return environmentHas("NOTIFY_SOCKET") || environmentHas("INVOCATION_ID"); }

std::string_view defaultInstallDirectory() { return "/opt/vyrn"; }

std::string_view serviceKindName() { return "systemd service"; }

std::string_view serviceAdministratorName() { return "root"; }

// systemd stops the service with SIGTERM, which the server watches itself: requestStop is unused.
void runService(std::string_view, const std::function<void(ServiceNotifier&)>& runServer,
                const std::function<void()>&) {
    SystemdNotifier notifier(systemdNotifySender(), systemdWatchdogInterval(), platform::systemClock(),
                             kServiceStopBound, [] { platform::exitProcess(0); });
    notifier.status("Starting");
    runServer(notifier);
    notifier.finished();
    platform::logInfo("Service stopped gracefully");
}

}  // namespace vyrn::service
