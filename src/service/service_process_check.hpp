// Whether this process was started by the Windows service manager, decided from a list of the
// system's processes: pure, so that both of its rules are tested on any platform. The Windows back
// end (service_windows.cpp) reads the list from the system without a handle to any process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyrn::service {

struct ProcessRecord {
    std::uint64_t id = 0;
    std::uint64_t parentId = 0;  // the process that started it, which may have ended since
    std::uint32_t sessionId = 0;
    std::uint64_t createdAt = 0;  // creation time, in the system's ticks
    std::string image;            // the file name of its program, UTF-8
};

// True when the process `selfId` was started by "services.exe" (in any letter case) that is still
// running: in session 0, where Windows runs the service manager and its services and no one logs
// on, or in any session under wine, which runs everything in session 1. A parent created after
// this process holds the number of one that has ended.
bool startedByServiceManager(const std::vector<ProcessRecord>& processes, std::uint64_t selfId, bool underWine);

}  // namespace vyrn::service
