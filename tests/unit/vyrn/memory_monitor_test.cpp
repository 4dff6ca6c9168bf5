#include "vyrn/memory_monitor.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/memory_stats.hpp"
#include "support/log_capture.hpp"

namespace vyrn {
namespace {

// Polls a condition in real time; the manual clock decides when the monitor writes, this only
// waits for its thread to get round to it.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(MemoryMonitor, WritesOneRecordPerIntervalOfItsClockAndStopsOnCancel) {
    platform::setMemoryBudget();
    testing::LogCapture capture(platform::LogLevel::Debug);
    platform::ManualClock clock;
    platform::CancelToken token;
    platform::WaitGroup tasks;
    auto records = [&] {
        std::size_t n = 0;
        for (const auto& line : capture.lines()) n += line.find("Memory Stats") != std::string::npos;
        return n;
    };
    startMemoryMonitoring(token, tasks, clock, std::chrono::seconds(30));
    // The monitor's thread uses the token and the clock: it ends before they do, however the test ends.
    struct Stop {
        platform::CancelToken& token;
        platform::WaitGroup& tasks;
        ~Stop() {
            token.cancel();
            tasks.wait();
        }
    } stop{token, tasks};

    clock.advance(std::chrono::seconds(29));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(records(), 0u) << "nothing is written before one interval has passed";
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(eventually([&] { return records() == 1; }));
    // The next wait starts once the record is written; step the clock until it has.
    ASSERT_TRUE(eventually([&] {
        clock.advance(std::chrono::seconds(1));
        return records() == 2;
    }));

    auto line = capture.lines().front();
    for (const char* attr : {" allocMB=", " heapInuseMB=", " heapSysMB=", " numGC=", " gcCPUFraction=", " nextGCMB=",
                             " memoryLimitMB=50 ", " gcPercent=50 ", " goroutines="}) {
        EXPECT_NE(line.find(attr), std::string::npos) << attr << " in " << line;
    }
}

}  // namespace
}  // namespace vyrn
