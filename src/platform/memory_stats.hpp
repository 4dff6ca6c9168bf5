// The process's memory figures, read from the allocator and the operating system.
#pragma once

#include <array>
#include <cstdint>

namespace vyrn::platform {

// One snapshot. The names follow the figures a garbage-collected runtime reports; this program
// has no collector, so the collector fields stay zero and the heap fields come from glibc's
// malloc (mallinfo2) and /proc/self/status.
struct MemoryStats {
    std::uint64_t Alloc = 0;       // bytes in use by the allocator's live blocks
    std::uint64_t TotalAlloc = 0;  // not counted by glibc
    std::uint64_t Sys = 0;         // resident bytes of the process (VmRSS)
    std::uint64_t Lookups = 0;
    std::uint64_t Mallocs = 0;       // not counted by glibc
    std::uint64_t Frees = 0;         // not counted by glibc
    std::uint64_t HeapAlloc = 0;     // = Alloc
    std::uint64_t HeapSys = 0;       // arena bytes plus mmapped blocks
    std::uint64_t HeapIdle = 0;      // free bytes held in the arenas
    std::uint64_t HeapInuse = 0;     // = Alloc
    std::uint64_t HeapReleased = 0;  // free bytes at the top of the main arena that could be returned
    std::uint64_t HeapObjects = 0;   // mmapped blocks (glibc does not count small objects)
    std::uint64_t StackInuse = 0;    // the main thread's stack (VmStk)
    std::uint64_t StackSys = 0;
    std::uint64_t MSpanInuse = 0;
    std::uint64_t MSpanSys = 0;
    std::uint64_t MCacheInuse = 0;
    std::uint64_t MCacheSys = 0;
    std::uint64_t BuckHashSys = 0;
    std::uint64_t GCSys = 0;
    std::uint64_t OtherSys = 0;  // resident bytes that are neither heap nor stack
    std::uint64_t NextGC = 0;
    std::uint64_t LastGC = 0;
    std::uint32_t NumGC = 0;
    std::uint32_t NumForcedGC = 0;
    double GCCPUFraction = 0;
    bool EnableGC = false;
    bool DebugGC = false;
    std::uint64_t PauseTotalNs = 0;
    std::array<std::uint64_t, 256> PauseNs{};
    std::array<std::uint64_t, 256> PauseEnd{};
    std::int64_t NumCPU = 0;
    std::int64_t NumGoroutine = 0;  // threads of the process
    std::uint64_t MemoryLimit = 0;
    std::int64_t GCPercent = 0;
};

// The budget start-up sets first: a soft limit of 50 MiB and a target of 50 percent. Without a
// collector the limit is reported, and glibc is asked to keep few arenas and return free memory.
inline constexpr std::uint64_t kMemoryLimitBytes = 52428800;
inline constexpr std::int64_t kGcPercent = 50;
void setMemoryBudget();

MemoryStats getMemoryStats();

// Hands the heap's free pages back to the operating system, in every arena: for the moment a
// burst of work has ended (the last request thread retired, start-up done).
void releaseFreeMemory();

}  // namespace vyrn::platform
