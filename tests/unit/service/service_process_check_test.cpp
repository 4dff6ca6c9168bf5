// Whether the process was started by the service manager, from a list of processes as Windows and
// wine give it: the parent's program, its session, and a parent number taken over by another.
#include "service/service_process_check.hpp"

#include <gtest/gtest.h>

namespace vyrn::service {
namespace {

constexpr std::uint64_t kSelf = 4120;
constexpr std::uint64_t kParent = 688;

// The system with this process, started by `parent` (with the parent's session and creation time),
// and a few other processes around.
std::vector<ProcessRecord> systemWith(const std::string& parentImage, std::uint32_t parentSession,
                                      std::uint64_t parentCreatedAt = 100) {
    return {
        {0, 0, 0, 0, ""},  // the idle process: no name
        {4, 0, 0, 1, "System"},
        {kParent, 560, parentSession, parentCreatedAt, parentImage},
        {900, kParent, 0, 150, "svchost.exe"},
        {kSelf, kParent, 0, 500, "vyrn.exe"},
    };
}

TEST(ServiceProcessCheck, OnlyTheServiceManagersChildrenAreServices) {
    struct Case {
        std::string name;
        std::vector<ProcessRecord> processes;
        bool underWine;
        bool service;
    };
    std::vector<ProcessRecord> parentGone = systemWith("services.exe", 0);
    parentGone.erase(parentGone.begin() + 2);
    std::vector<ProcessRecord> selfMissing = systemWith("services.exe", 0);
    selfMissing.pop_back();
    const std::vector<Case> cases = {
        {"Windows: services.exe in session 0", systemWith("services.exe", 0), false, true},
        {"letter case does not matter", systemWith("SERVICES.EXE", 0), false, true},
        {"Windows: a services.exe of a logged-on user", systemWith("services.exe", 1), false, false},
        {"wine: its services.exe runs in session 1", systemWith("services.exe", 1), true, true},
        {"wine: another parent", systemWith("cmd.exe", 1), true, false},
        {"started from a console", systemWith("cmd.exe", 1), false, false},
        {"started by explorer in session 0", systemWith("explorer.exe", 0), false, false},
        {"a name that only begins alike", systemWith("services.exe.bak", 0), false, false},
        {"the parent has ended", parentGone, false, false},
        {"its number now belongs to a later services.exe", systemWith("services.exe", 0, 900), false, false},
        {"this process is not listed", selfMissing, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startedByServiceManager(c.processes, kSelf, c.underWine), c.service) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::service
