// The waits of installing, stopping and uninstalling a service, the same for every service manager,
// and the service's own bound on its stop that they are measured against.
#pragma once

#include <chrono>

namespace vyrn::service {

// The service's stop waits this long for the server's shutdown (on Windows it then reports
// stopped; under systemd the notifier ends the process), and announces a stop pending of that
// bound and the margin: the process still has to end after it.
inline constexpr std::chrono::milliseconds kServiceStopBound = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds kServiceStopMargin = std::chrono::seconds(5);
// Whoever waits for the service to stop waits for all of that and the end of the process: a
// shorter wait gives up on a stop that is going as it should. systemd kills what is left at
// TimeoutStopSec=, the bound and the margin.
inline constexpr std::chrono::milliseconds kStopWaitBound = kServiceStopBound + 2 * kServiceStopMargin;

// An update looks every 500 ms for the old service to stop, and then waits 1 s more for the old
// program to let go of its files; so does an uninstall that stopped the service.
inline constexpr std::chrono::milliseconds kUpdateStopInterval{500};
inline constexpr int kUpdateStopQueries = kStopWaitBound / kUpdateStopInterval;
inline constexpr std::chrono::milliseconds kSettleAfterStop{1000};
// Writing the program file is tried three times, 2 s apart: the old program may still hold it
// (Windows refuses to open a program for writing while a process runs it).
inline constexpr int kCopyAttempts = 3;
inline constexpr std::chrono::milliseconds kCopyRetryPause{2000};
// Stop and uninstall look every 300 ms, for as long as the update.
inline constexpr std::chrono::milliseconds kStopInterval{300};
inline constexpr int kStopQueries = (kStopWaitBound + kStopInterval - std::chrono::milliseconds(1)) / kStopInterval;

static_assert(kUpdateStopQueries * kUpdateStopInterval >= kStopWaitBound);
static_assert(kStopQueries * kStopInterval >= kStopWaitBound);

}  // namespace vyrn::service
