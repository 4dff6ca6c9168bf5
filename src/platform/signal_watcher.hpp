// Turns the first request to end the process into a cancelled token; later ones do nothing. On
// POSIX systems the requests are SIGINT and SIGTERM, taken by a thread of the watcher's own; on
// Windows they are the console's control events (Ctrl+C, Ctrl+Break, close, log-off, shutdown).
#pragma once

#include <atomic>
#include <thread>

#include "platform/sync.hpp"

namespace vyrn::platform {

class SignalWatcher {
public:
    // Must be made before any other thread starts: on POSIX systems the signals are blocked in
    // the calling thread and every thread started after it inherits that.
    explicit SignalWatcher(CancelToken& token);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    void watch();

    CancelToken& token_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// "interrupt" for SIGINT (and Ctrl+C), "terminated" for SIGTERM.
const char* signalName(int signal);

}  // namespace vyrn::platform
