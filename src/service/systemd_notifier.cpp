#include "service/systemd_notifier.hpp"

#include <unistd.h>

#include <cstdlib>

#include "platform/log.hpp"
#include "service/systemd_notify_socket.hpp"

namespace vyrn::service {

NotifySender systemdNotifySender() {
    return [](const std::string& message) {
        // Read for every message, as systemd's own library does.
        const char* socket = std::getenv("NOTIFY_SOCKET");
        auto address = notifySocketAddress(socket != nullptr ? socket : "");
        return address && sendNotification(*address, message).ok();
    };
}

std::chrono::microseconds systemdWatchdogInterval() {
    return watchdogIntervalFrom(std::getenv("WATCHDOG_USEC"), std::getenv("WATCHDOG_PID"),
                                static_cast<long>(::getpid()));
}

SystemdNotifier::SystemdNotifier(NotifySender send, std::chrono::microseconds watchdog, const platform::Clock& clock,
                                 std::chrono::milliseconds stopBound, std::function<void()> onStopTimeout)
    : send_(std::move(send)), clock_(clock), stopBound_(stopBound), onStopTimeout_(std::move(onStopTimeout)) {
    if (watchdog.count() > 0) {
        // Deadlines count from here, not from when the thread gets to run.
        auto start = clock_.steadyNow();
        watchdog_ = std::thread([this, watchdog, start] { feedWatchdog(watchdog, start); });
    }
}

SystemdNotifier::~SystemdNotifier() { finished(); }

void SystemdNotifier::ready(std::string_view status) { send_("READY=1\nSTATUS=" + std::string(status)); }

void SystemdNotifier::status(std::string_view text) { send_("STATUS=" + std::string(text)); }

void SystemdNotifier::stopping() {
    {
        std::lock_guard lock(mutex_);
        // A second call must not get through: assigning to stopGuard_ while it holds a running
        // thread would terminate the process.
        if (stopping_ || finished_) return;
        stopping_ = true;
    }
    platform::logInfo("Service stopping...");
    send_("STOPPING=1\nSTATUS=Shutting down");
    auto deadline = clock_.steadyNow() + stopBound_;
    stopGuard_ = std::thread([this, deadline] { boundStop(deadline); });
}

void SystemdNotifier::finished() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    if (stopGuard_.joinable()) stopGuard_.join();
}

void SystemdNotifier::feedWatchdog(std::chrono::microseconds interval, platform::Clock::SteadyTime start) {
    // Feeding at half the interval leaves room for delay: a 30 s watchdog is fed every 15 s.
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval / 2);
    auto next = start + period;
    std::unique_lock lock(mutex_);
    for (;; next += period) {
        if (clock_.waitUntil(lock, changed_, next, [this] { return finished_; })) return;
        // Sending without the lock keeps finished() and stopping() from waiting on it.
        lock.unlock();
        send_("WATCHDOG=1");
        lock.lock();
    }
}

void SystemdNotifier::boundStop(platform::Clock::SteadyTime deadline) {
    std::unique_lock lock(mutex_);
    if (clock_.waitUntil(lock, changed_, deadline, [this] { return finished_; })) return;
    lock.unlock();
    platform::logWarn("Service shutdown timeout");
    onStopTimeout_();
}

}  // namespace vyrn::service
