// Console control events on Windows: Ctrl+C, Ctrl+Break, closing the console, logging off and
// shutting down all ask for the ordered shutdown. The system calls the handler on a thread of its
// own; the first event cancels the token.
#include <windows.h>

#include <mutex>

#include "platform/log.hpp"
#include "platform/signal_watcher.hpp"

namespace vyrn::platform {

namespace {

std::mutex watcherMutex;
CancelToken* watchedToken = nullptr;
bool received = false;

BOOL WINAPI onConsoleControl(DWORD event) {
    {
        std::lock_guard lock(watcherMutex);
        if (!watchedToken) return FALSE;
        if (!received) {
            received = true;
            logInfo("Received shutdown signal", {{"signal", signalName(static_cast<int>(event))}});
            watchedToken->cancel();
        }
    }
    // For a close, log-off or shutdown event the system ends the process as soon as the handler
    // returns; waiting here gives the shutdown the token started some of the seconds it allows.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(4000);
    return TRUE;
}

}  // namespace

const char* signalName(int signal) {
    switch (signal) {
        case CTRL_C_EVENT: return "interrupt";
        case CTRL_BREAK_EVENT: return "break";
        case CTRL_CLOSE_EVENT: return "close";
        case CTRL_LOGOFF_EVENT: return "logoff";
        case CTRL_SHUTDOWN_EVENT: return "shutdown";
        default: return "signal";
    }
}

SignalWatcher::SignalWatcher(CancelToken& token) : token_(token) {
    std::lock_guard lock(watcherMutex);
    watchedToken = &token_;
    received = false;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

SignalWatcher::~SignalWatcher() {
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    std::lock_guard lock(watcherMutex);
    watchedToken = nullptr;
}

void SignalWatcher::watch() {}

}  // namespace vyrn::platform
