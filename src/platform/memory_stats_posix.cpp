#include <malloc.h>
#include <sched.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <limits>
#include <string_view>
#include <thread>

#include "platform/memory_stats.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes export these; GCC ships no header for them.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_heap_size();
std::size_t __sanitizer_get_free_bytes();
std::size_t __sanitizer_get_unmapped_bytes();
}
#define VYRN_SANITIZER_ALLOCATOR 1
#endif

namespace vyrn::platform {

namespace {

// Before the budget is set the figures report "no limit" and the default target, as a
// collected runtime would.
std::atomic<std::uint64_t> memoryLimit{static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())};
std::atomic<std::int64_t> gcPercent{100};

std::int64_t processorsAtStart() {
    static const std::int64_t count = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::int64_t>(CPU_COUNT(&set));
        return static_cast<std::int64_t>(std::thread::hardware_concurrency());
    }();
    return count;
}

struct ProcStatus {
    std::uint64_t rssBytes = 0;
    std::uint64_t stackBytes = 0;
    std::int64_t threads = 1;
};

ProcStatus readProcStatus() {
    ProcStatus status;
    std::ifstream in("/proc/self/status");
    std::string line;
    auto kilobytes = [](std::string_view rest) {
        std::uint64_t value = 0;
        auto start = rest.find_first_of("0123456789");
        if (start != std::string_view::npos) std::from_chars(rest.data() + start, rest.data() + rest.size(), value);
        return value * 1024;
    };
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (view.starts_with("VmRSS:"))
            status.rssBytes = kilobytes(view.substr(6));
        else if (view.starts_with("VmStk:"))
            status.stackBytes = kilobytes(view.substr(6));
        else if (view.starts_with("Threads:")) {
            std::int64_t threads = 0;
            auto rest = view.substr(8);
            auto start = rest.find_first_of("0123456789");
            if (start != std::string_view::npos)
                std::from_chars(rest.data() + start, rest.data() + rest.size(), threads);
            if (threads > 0) status.threads = threads;
        }
    }
    return status;
}

// The allocator's own figures: glibc's malloc, or the sanitizer's allocator that replaces it in
// sanitizer builds (mallinfo2 then reports nothing).
struct HeapFigures {
    std::uint64_t inUse = 0;
    std::uint64_t obtained = 0;
    std::uint64_t idle = 0;
    std::uint64_t releasable = 0;
    std::uint64_t largeBlocks = 0;
};

HeapFigures readHeapFigures() {
    HeapFigures heap;
#ifdef VYRN_SANITIZER_ALLOCATOR
    heap.inUse = __sanitizer_get_current_allocated_bytes();
    heap.obtained = __sanitizer_get_heap_size();
    heap.idle = __sanitizer_get_free_bytes();
    heap.releasable = __sanitizer_get_unmapped_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    heap.inUse = info.uordblks + info.hblkhd;
    heap.obtained = info.arena + info.hblkhd;
    heap.idle = info.fordblks;
    heap.releasable = info.keepcost;
    heap.largeBlocks = info.hblks;
#endif
    return heap;
}

}  // namespace

void setMemoryBudget() {
    // One arena for every thread. The handler threads of a burst otherwise fill a second arena,
    // whose top malloc_trim does not give back (it trims only the main arena's top), and whose
    // blocks that outlive the burst keep its pages resident: measured with bench/vms_stall, 10 s
    // after the stall, 11 to 14 % above the idle figure with two arenas, 6 % with one. Each
    // thread's own cache of small blocks keeps them from contending much for it.
    mallopt(M_ARENA_MAX, 1);
    // A page of a few hundred rules is a buffer of some 400 KiB built and freed per request. Kept
    // in the heap (not mmap'd) and not trimmed at once, its pages are reused instead of being
    // faulted in afresh every time, which costs more than building the page (measured by
    // bench/profiles_page: 14 ms with a 256 KiB trim threshold, under 4 ms with these).
    mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    memoryLimit.store(kMemoryLimitBytes);
    gcPercent.store(kGcPercent);
}

MemoryStats getMemoryStats() {
    MemoryStats s;
    HeapFigures heap = readHeapFigures();
    ProcStatus proc = readProcStatus();

    s.Alloc = heap.inUse;
    s.Sys = proc.rssBytes;
    s.HeapAlloc = heap.inUse;
    s.HeapSys = heap.obtained;
    s.HeapIdle = heap.idle;
    s.HeapInuse = heap.inUse;
    s.HeapReleased = heap.releasable;
    s.HeapObjects = heap.largeBlocks;
    s.StackInuse = proc.stackBytes;
    s.StackSys = proc.stackBytes;
    std::uint64_t accounted = s.HeapSys + s.StackSys;
    s.OtherSys = s.Sys > accounted ? s.Sys - accounted : 0;
    s.NumCPU = processorsAtStart();
    s.NumGoroutine = proc.threads;
    s.MemoryLimit = memoryLimit.load();
    s.GCPercent = gcPercent.load();
    return s;
}

void releaseFreeMemory() { malloc_trim(0); }

}  // namespace vyrn::platform
