// The waits of installing, stopping and uninstalling a service, the same for every service manager.
#pragma once

#include <chrono>

namespace vyrn::service {

// An update waits up to 30 looks, 500 ms apart, for the old service to stop, and then 1 s more
// for the old program to let go of its files.
inline constexpr int kUpdateStopQueries = 30;
inline constexpr std::chrono::milliseconds kUpdateStopInterval{500};
inline constexpr std::chrono::milliseconds kSettleAfterStop{1000};
// Writing the program file is tried three times, 2 s apart: the old program may still hold it
// (Windows refuses to open a program for writing while a process runs it).
inline constexpr int kCopyAttempts = 3;
inline constexpr std::chrono::milliseconds kCopyRetryPause{2000};
// Stop and uninstall wait up to 10 looks, 300 ms apart.
inline constexpr int kStopQueries = 10;
inline constexpr std::chrono::milliseconds kStopInterval{300};

}  // namespace vyrn::service
