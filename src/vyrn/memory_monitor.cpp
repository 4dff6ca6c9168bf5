/*
 * A detached thread writes a memory record at each due time and sleeps on the shutdown token in
 * between, so a cancel ends the wait early. The wait group stands in for joining the thread:
 * shutdown waits on the count instead.
 */
#include "vyrn/memory_monitor.hpp"

#include <thread>

#include "platform/log.hpp"
#include "platform/memory_stats.hpp"

namespace vyrn {

void logMemoryStats() {
    constexpr std::uint64_t kMiB = 1048576;
    platform::MemoryStats s = platform::getMemoryStats();
    platform::logDebug("Memory Stats", {{"allocMB", s.Alloc / kMiB},
                                        {"heapInuseMB", s.HeapInuse / kMiB},
                                        {"heapSysMB", s.HeapSys / kMiB},
                                        {"numGC", s.NumGC},
                                        {"gcCPUFraction", s.GCCPUFraction},
                                        {"nextGCMB", s.NextGC / kMiB},
                                        {"memoryLimitMB", s.MemoryLimit / kMiB},
                                        {"gcPercent", s.GCPercent},
                                        {"goroutines", s.NumGoroutine}});
}

void startMemoryMonitoring(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
                           const platform::Clock& clock, std::chrono::milliseconds interval) {
    // Counted before the thread exists; counted inside it, a shutdown could find the group empty
    // and not wait.
    tasks.add();
    // The first record is due one interval after this call, whenever the thread gets going; each
    // later one an interval after the record before it.
    auto due = clock.steadyNow() + interval;
    // Token, group and clock are captured by reference, so they must outlive the detached thread.
    std::thread([&shutdown, &tasks, &clock, interval, due]() mutable {
        while (!shutdown.waitUntil(clock, due)) {
            logMemoryStats();
            due = clock.steadyNow() + interval;
        }
        // The last use of the references, since a waiter may go on at once.
        tasks.done();
    }).detach();
}

}  // namespace vyrn
