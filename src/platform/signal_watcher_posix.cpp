/*
 * Receives signals synchronously on a dedicated thread, where the first SIGINT or SIGTERM cancels
 * the token.
 */
#include <pthread.h>
#include <signal.h>

#include "platform/log.hpp"
#include "platform/signal_watcher.hpp"

namespace vyrn::platform {

namespace {
// SIGUSR1 only wakes the watcher when it is to end.
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}
}  // namespace

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "interrupt";
        case SIGTERM: return "terminated";
        default: return "signal";
    }
}

SignalWatcher::SignalWatcher(CancelToken& token) : token_(token) {
    sigset_t set = watchedSignals();
    // Blocked before the thread starts so that it inherits the mask; an unblocked SIGINT could
    // take its default action and end the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] { watch(); });
}

SignalWatcher::~SignalWatcher() {
    // Set before the wake-up, since watch() returns on SIGUSR1 only if it sees the flag.
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

void SignalWatcher::watch() {
    sigset_t set = watchedSignals();
    bool received = false;
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == SIGUSR1) {
            if (stopping_) return;
            continue;
        }
        if (received) continue;
        received = true;
        // This runs in ordinary thread context, not in a signal handler, so logging and locking
        // the token's mutex are allowed.
        logInfo("Received shutdown signal", {{"signal", signalName(signal)}});
        token_.cancel();
    }
}

}  // namespace vyrn::platform
