// Turns the first SIGINT or SIGTERM into a cancelled token; later ones do nothing.
#pragma once

#include <atomic>
#include <thread>

#include "platform/sync.hpp"

namespace vyrn::platform {

class SignalWatcher {
public:
    // Must be made before any other thread starts: the signals are blocked in the calling thread
    // and every thread started after it inherits that.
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

// "interrupt" for SIGINT, "terminated" for SIGTERM.
const char* signalName(int signal);

}  // namespace vyrn::platform
