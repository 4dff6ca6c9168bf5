// The memory figures on Windows: the process's working set and committed private bytes from
// GetProcessMemoryInfo, its threads from a Toolhelp snapshot. The C runtime's heap keeps no
// running totals, so the heap fields report the committed private bytes, which the heap's blocks
// are the bulk of.
#include <windows.h>
// windows.h first: psapi.h and tlhelp32.h need its types.
#include <malloc.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <limits>
#include <thread>

#include "platform/memory_stats.hpp"

namespace vyrn::platform {

namespace {

std::atomic<std::uint64_t> memoryLimit{static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())};
std::atomic<std::int64_t> gcPercent{100};

std::int64_t threadsOfThisProcess() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    DWORD self = ::GetCurrentProcessId();
    std::int64_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) ++count;
    }
    ::CloseHandle(snapshot);
    return count > 0 ? count : 1;
}

}  // namespace

void setMemoryBudget() {
    memoryLimit.store(kMemoryLimitBytes);
    gcPercent.store(kGcPercent);
}

MemoryStats getMemoryStats() {
    MemoryStats s;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters)) {
        s.Sys = counters.WorkingSetSize;
        s.Alloc = counters.PrivateUsage;
        s.HeapAlloc = counters.PrivateUsage;
        s.HeapInuse = counters.PrivateUsage;
        s.HeapSys = counters.PrivateUsage;
        s.OtherSys = s.Sys > s.HeapSys ? s.Sys - s.HeapSys : 0;
    }
    s.NumCPU = static_cast<std::int64_t>(std::thread::hardware_concurrency());
    s.NumGoroutine = threadsOfThisProcess();
    s.MemoryLimit = memoryLimit.load();
    s.GCPercent = gcPercent.load();
    return s;
}

void releaseFreeMemory() { _heapmin(); }

}  // namespace vyrn::platform
