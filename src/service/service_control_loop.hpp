// The Windows service's life between its start and its stop: the states it reports to the service
// manager, the control requests it answers, and the bounded wait for the server at the stop. The
// platform hands requests in with post() and carries the reports out through a StatusReporter
// (service_windows.cpp), so the whole course runs in tests on a manual clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/clock.hpp"
#include "service/service_states.hpp"
#include "service/service_waits.hpp"

namespace vyrn::service {

struct ServiceStatus {
    ServiceState state = ServiceState::Stopped;
    std::uint32_t acceptedControls = 0;     // kAccept* flags
    std::chrono::milliseconds waitHint{0};  // how long a pending state may last before the next report
    // With stopped: 0 for a stop that was asked for; otherwise a service-specific error code, which
    // the service manager counts as a failure and answers with the recovery actions.
    std::uint32_t serviceExitCode = 0;

    bool operator==(const ServiceStatus&) const = default;
};

// The service's exit code when its server ended without a stop request.
inline constexpr std::uint32_t kServerEndedExitCode = 1;

class StatusReporter {
public:
    virtual ~StatusReporter() = default;
    virtual void report(const ServiceStatus& status) = 0;
};

class ServiceControlLoop {
public:
    ServiceControlLoop(StatusReporter& reporter, const platform::Clock& clock,
                       std::chrono::milliseconds stopBound = kServiceStopBound);
    ServiceControlLoop(const ServiceControlLoop&) = delete;
    ServiceControlLoop& operator=(const ServiceControlLoop&) = delete;

    // A control request from the service manager (kControl*). Safe from any thread, before run()
    // as well as during it.
    void post(std::uint32_t control);

    // The service from start to stop: reports start pending, starts `runServer` on a thread of its
    // own and reports running at once, then answers requests one at a time until a stop or
    // shutdown (or until the server ends by itself). It then reports stop pending, calls
    // `requestStop` and waits for `runServer` to return, its whole shutdown included, at most the
    // stop bound; a server still running then is left to the end of the process. Last it reports
    // stopped: cleanly after a stop or shutdown request, with kServerEndedExitCode after a server
    // that ended by itself, so that the service manager restarts the service.
    void run(const std::function<void()>& runServer, const std::function<void()>& requestStop);

private:
    // Shared with the server's thread, which may outlive this object after a timed-out stop.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::uint32_t> controls;
        bool serverEnded = false;
    };

    // The next control request, or nothing once the server has ended by itself.
    bool nextControl(std::uint32_t& control);
    // True when the server ended within the bound.
    bool waitForServer(platform::Clock::SteadyTime deadline);

    StatusReporter& reporter_;
    const platform::Clock& clock_;
    std::chrono::milliseconds stopBound_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vyrn::service
