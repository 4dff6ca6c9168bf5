// The notifications a service sends systemd, the watchdog it keeps fed and the bound on its stop,
// on a manual clock.
#include "service/systemd_notifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vyrn::service {
namespace {

using namespace std::chrono_literals;

// Records what would have gone to systemd.
struct SentMessages {
    // Guards messages, since the watchdog's messages can arrive from another thread while the test
    // reads them.
    std::mutex mutex;
    std::vector<std::string> messages;

    // The returned function keeps a pointer to this object, so the object must outlive the
    // notifier. The tests declare it first, and it is therefore destroyed last.
    NotifySender sender() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex);
            messages.push_back(message);
            return true;
        };
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return messages;
    }
    std::size_t count(const std::string& message) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }
};

// Polls real time briefly for a condition another thread makes true.
template <class Condition>
bool eventually(Condition condition) {
    // 400 rounds of 5 ms give about two seconds, with one last look afterwards.
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST(SystemdNotifier, ReportsReadinessStatusAndTheStop) {
    SentMessages sent;
    platform::ManualClock clock;
    std::atomic<int> timeouts = 0;
    {
        // With a watchdog interval of zero no WATCHDOG=1 message is expected in the list below.
        SystemdNotifier notifier(sent.sender(), 0us, clock, 30s, [&] { ++timeouts; });
        notifier.status("Starting");
        notifier.ready("Serving on http://127.0.0.1:8080");
        notifier.stopping();
        notifier.stopping();  // said once
        // 29 s stays inside the 30 s bound. The further 10 s would pass it, at 39 s, had
        // finished() not ended the count.
        clock.advance(29s);
        notifier.finished();
        clock.advance(10s);
    }
    EXPECT_EQ(sent.all(),
              (std::vector<std::string>{"STATUS=Starting", "READY=1\nSTATUS=Serving on http://127.0.0.1:8080",
                                        "STOPPING=1\nSTATUS=Shutting down"}));
    EXPECT_EQ(timeouts, 0);
}

TEST(SystemdNotifier, AStopThatOutlastsItsBoundEndsTheProcess) {
    SentMessages sent;
    platform::ManualClock clock;
    std::atomic<int> timeouts = 0;
    SystemdNotifier notifier(sent.sender(), 0us, clock, 30s, [&] { ++timeouts; });
    clock.advance(60s);  // the bound runs only once the stop has begun
    notifier.stopping();
    clock.advance(29s);
    // Gives a timeout that fires too early real time to show itself before the count is read.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(timeouts, 0);
    clock.advance(1s);
    EXPECT_TRUE(eventually([&] { return timeouts == 1; }));
    notifier.finished();
    EXPECT_EQ(timeouts, 1);
}

TEST(SystemdNotifier, FeedsTheWatchdogEveryHalfIntervalUntilFinished) {
    SentMessages sent;
    platform::ManualClock clock;
    SystemdNotifier notifier(sent.sender(), 20s, clock, 30s, [] {});
    for (int i = 1; i <= 3; ++i) {
        // Waits for the previous message before moving the clock again, so that no two intervals
        // merge. Half of 20 s is 10 s, hence one message for each advance.
        EXPECT_TRUE(eventually([&] { return sent.count("WATCHDOG=1") == static_cast<std::size_t>(i - 1); }));
        clock.advance(10s);
        EXPECT_TRUE(eventually([&] { return sent.count("WATCHDOG=1") == static_cast<std::size_t>(i); })) << i;
    }
    notifier.finished();
    // Another 60 s would be worth six more messages if the feeding went on.
    clock.advance(60s);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sent.count("WATCHDOG=1"), 3u);
}

}  // namespace
}  // namespace vyrn::service
