#include "vyrn/memory_monitor.hpp"

#include <thread>

#include "platform/log.hpp"
#include "platform/memory_stats.hpp"

namespace vyrn {

void logMemoryStats() {
    constexpr std::uint64_t MiB = 1048576;
    platform::MemoryStats s = platform::getMemoryStats();
    platform::logDebug("Memory Stats", {{"allocMB", s.Alloc / MiB},
                                        {"heapInuseMB", s.HeapInuse / MiB},
                                        {"heapSysMB", s.HeapSys / MiB},
                                        {"numGC", s.NumGC},
                                        {"gcCPUFraction", s.GCCPUFraction},
                                        {"nextGCMB", s.NextGC / MiB},
                                        {"memoryLimitMB", s.MemoryLimit / MiB},
                                        {"gcPercent", s.GCPercent},
                                        {"goroutines", s.NumGoroutine}});
}

void startMemoryMonitoring(const platform::CancelToken& shutdown, platform::WaitGroup& tasks,
                           const platform::Clock& clock, std::chrono::milliseconds interval) {
    tasks.add();
    std::thread([&shutdown, &tasks, &clock, interval] {
        // Each wait starts from the clock's own now, so a slow record delays the next one.
        while (!shutdown.waitFor(clock, interval)) logMemoryStats();
        tasks.done();
    }).detach();
}

}  // namespace vyrn
