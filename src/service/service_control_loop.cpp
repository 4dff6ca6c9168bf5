#include "service/service_control_loop.hpp"

#include <thread>
#include <utility>

#include "platform/log.hpp"

namespace vyrn::service {

ServiceControlLoop::ServiceControlLoop(StatusReporter& reporter, const platform::Clock& clock,
                                       std::chrono::milliseconds stopBound)
    : reporter_(reporter), clock_(clock), stopBound_(stopBound) {}

void ServiceControlLoop::post(std::uint32_t control) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->controls.push_back(control);
    }
    shared_->changed.notify_all();
}

void ServiceControlLoop::run(const std::function<void()>& runServer, const std::function<void()>& requestStop) {
    reporter_.report({ServiceState::StartPending, 0, {}});
    // The thread holds its own copies: after a stop that timed out it outlives this call.
    std::thread server([shared = shared_, runServer] {
        runServer();
        {
            std::lock_guard lock(shared->mutex);
            shared->serverEnded = true;
        }
        shared->changed.notify_all();
    });
    // Reported at once, before the server has opened its database or port: the service manager
    // waits for this report, and the server's start-up failures end the process.
    const ServiceStatus running{ServiceState::Running, kAcceptStop | kAcceptShutdown, {}};
    reporter_.report(running);

    std::uint32_t control = 0;
    bool stopRequested = false;
    while (!stopRequested && nextControl(control)) {
        if (control == kControlInterrogate) reporter_.report(running);
        stopRequested = control == kControlStop || control == kControlShutdown;
    }
    // Left running without a server, the service would answer nothing until someone stopped it.
    if (!stopRequested) platform::logWarn("Server ended without a stop request");

    reporter_.report({ServiceState::StopPending, 0, stopBound_ + kServiceStopMargin});
    platform::logInfo("Windows service stopping...");
    const auto deadline = clock_.steadyNow() + stopBound_;
    requestStop();
    if (waitForServer(deadline)) {
        server.join();
        platform::logInfo("Windows service stopped gracefully");
    } else {
        server.detach();
        platform::logWarn("Windows service shutdown timeout");
    }
    reporter_.report({ServiceState::Stopped, 0, {}, stopRequested ? 0 : kServerEndedExitCode});
}

bool ServiceControlLoop::nextControl(std::uint32_t& control) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return !shared_->controls.empty() || shared_->serverEnded; });
    if (shared_->controls.empty()) return false;
    control = shared_->controls.front();
    shared_->controls.pop_front();
    return true;
}

bool ServiceControlLoop::waitForServer(platform::Clock::SteadyTime deadline) {
    std::unique_lock lock(shared_->mutex);
    return clock_.waitUntil(lock, shared_->changed, deadline, [&] { return shared_->serverEnded; });
}

}  // namespace vyrn::service
