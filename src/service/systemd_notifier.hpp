// The systemd side of a service's life: readiness, stop and status lines sent to its notification
// socket, the watchdog kept fed while the service runs, and a bound on how long the stop may take.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "service/service_runtime.hpp"

namespace vyrn::service {

// Sends one notification ("READY=1\nSTATUS=..."); false when it could not be sent. Without
// NOTIFY_SOCKET in the environment nothing is sent.
using NotifySender = std::function<bool(const std::string& message)>;

// Sends to the socket NOTIFY_SOCKET names (systemd_notify_socket.hpp); false when there is none
// or the message could not be sent.
NotifySender systemdNotifySender();

// The watchdog interval systemd asks for (WATCHDOG_USEC for this process), or zero for none.
std::chrono::microseconds systemdWatchdogInterval();

class SystemdNotifier final : public ServiceNotifier {
public:
    // `watchdog`: the interval systemd expects a sign of life within (zero: none); one is sent
    // every half interval until the service has stopped. `stopBound`: how long the stop may take
    // once begun; after it `onStopTimeout` runs (the process ends there).
    SystemdNotifier(NotifySender send, std::chrono::microseconds watchdog, const platform::Clock& clock,
                    std::chrono::milliseconds stopBound, std::function<void()> onStopTimeout);
    ~SystemdNotifier() override;  // finished()
    SystemdNotifier(const SystemdNotifier&) = delete;
    SystemdNotifier& operator=(const SystemdNotifier&) = delete;

    void ready(std::string_view status) override;
    void stopping() override;
    void status(std::string_view text) override;

    // The service has stopped: the watchdog and the stop bound end without acting.
    void finished();

private:
    void feedWatchdog(std::chrono::microseconds interval, platform::Clock::SteadyTime start);
    void boundStop(platform::Clock::SteadyTime deadline);

    NotifySender send_;
    const platform::Clock& clock_;
    std::chrono::milliseconds stopBound_;
    std::function<void()> onStopTimeout_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread watchdog_;
    std::thread stopGuard_;
};

}  // namespace vyrn::service
