// At debug level: a summary of the memory figures in the log every 30 seconds.
#pragma once

#include <chrono>

#include "platform/clock.hpp"
#include "platform/sync.hpp"

namespace vyrn {

inline constexpr std::chrono::seconds kMemoryMonitorInterval{30};

// Counts itself in the wait group and runs until the token is cancelled; the first record comes
// one interval after the start, by the given clock.
void startMemoryMonitoring(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
                           const platform::Clock& clock = platform::systemClock(),
                           std::chrono::milliseconds interval = kMemoryMonitorInterval);

// The record the monitor writes for one snapshot.
void logMemoryStats();

}  // namespace vyrn
