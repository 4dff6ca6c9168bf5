// The Windows service's course from start to stop: the states it reports, the requests it answers
// and the bounded wait for the server, on a manual clock.
#include "service/service_control_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sync.hpp"
#include "support/log_capture.hpp"

namespace vyrn::service {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const ServiceStatus kStartPending{ServiceState::StartPending, 0, 0ms};
const ServiceStatus kRunning{ServiceState::Running, kAcceptStop | kAcceptShutdown, 0ms};
const ServiceStatus kStopPending{ServiceState::StopPending, 0, 35s};
const ServiceStatus kStopped{ServiceState::Stopped, 0, 0ms, 0};

class RecordedStatuses final : public StatusReporter {
public:
    void report(const ServiceStatus& status) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
    }
    std::vector<ServiceStatus> all() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ServiceStatus> statuses_;
};

// Polls real time briefly for a condition another thread makes true.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// Runs the service to its end. One still running after a few seconds fails the test and is then
// stopped, so that a fault shows as a failure rather than a hang.
void runToEnd(ServiceControlLoop& loop, const std::function<void()>& runServer,
              const std::function<void()>& requestStop) {
    std::atomic<bool> returned = false;
    std::thread service([&] {
        loop.run(runServer, requestStop);
        returned = true;
    });
    if (!eventually([&] { return returned.load(); })) {
        ADD_FAILURE() << "the service did not stop";
        loop.post(kControlStop);
    }
    service.join();
}

// A server as the program runs it: it serves until its shutdown token is cancelled, then takes a
// moment to shut down. The state is shared, as a server left running by a timed-out stop
// outlives the test's frame.
struct Server {
    std::shared_ptr<platform::CancelToken> shutdown = std::make_shared<platform::CancelToken>();
    std::shared_ptr<std::atomic<bool>> shutDown = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> stopRequests = std::make_shared<std::atomic<int>>(0);

    std::function<void()> run() const {
        return [shutdown = shutdown, shutDown = shutDown] {
            shutdown->wait();
            std::this_thread::sleep_for(20ms);
            *shutDown = true;
        };
    }
    std::function<void()> requestStop() const {
        return [shutdown = shutdown, stopRequests = stopRequests] {
            ++*stopRequests;
            shutdown->cancel();
        };
    }
};

TEST(ServiceControlLoop, AnswersRequestsUntilAStopOrShutdown) {
    struct Case {
        std::string name;
        std::vector<std::uint32_t> controls;
        std::vector<ServiceStatus> reports;
    };
    const std::vector<Case> cases = {
        {"stop; what follows is never read",
         {kControlStop, kControlInterrogate},
         {kStartPending, kRunning, kStopPending, kStopped}},
        {"system shutdown", {kControlShutdown}, {kStartPending, kRunning, kStopPending, kStopped}},
        {"interrogate answered with the running status",
         {kControlInterrogate, kControlInterrogate, kControlStop},
         {kStartPending, kRunning, kRunning, kRunning, kStopPending, kStopped}},
        {"pause and continue ignored",
         {kControlPause, kControlContinue, 200, kControlStop},
         {kStartPending, kRunning, kStopPending, kStopped}},
    };
    for (const auto& c : cases) {
        RecordedStatuses reporter;
        platform::ManualClock clock;
        testing::LogCapture logs(platform::LogLevel::Info);
        Server server;
        ServiceControlLoop loop(reporter, clock);
        for (auto control : c.controls) loop.post(control);

        runToEnd(loop, server.run(), server.requestStop());

        EXPECT_EQ(reporter.all(), c.reports) << c.name;
        EXPECT_EQ(*server.stopRequests, 1) << c.name;
        // The stop waited for the server's whole shutdown, though the clock never moved.
        EXPECT_TRUE(*server.shutDown) << c.name;
        EXPECT_EQ(logs.linesWithoutTime(), (Lines{"level=INFO msg=\"Windows service stopping...\"",
                                                  "level=INFO msg=\"Windows service stopped gracefully\""}))
            << c.name;
    }
}

TEST(ServiceControlLoop, RequestsArriveWhileRunning) {
    RecordedStatuses reporter;
    platform::ManualClock clock;
    testing::LogCapture quiet;
    Server server;
    ServiceControlLoop loop(reporter, clock);

    std::thread service([&] { loop.run(server.run(), server.requestStop()); });
    ASSERT_TRUE(eventually([&] { return reporter.all().size() == 2; }));
    loop.post(kControlInterrogate);
    ASSERT_TRUE(eventually([&] { return reporter.all().size() == 3; }));
    EXPECT_EQ(*server.stopRequests, 0);
    loop.post(kControlStop);
    service.join();

    EXPECT_EQ(reporter.all(), (std::vector<ServiceStatus>{kStartPending, kRunning, kRunning, kStopPending, kStopped}));
    EXPECT_TRUE(*server.shutDown);
}

TEST(ServiceControlLoop, TheStopWaitsThirtySecondsAtMost) {
    RecordedStatuses reporter;
    platform::ManualClock clock;
    testing::LogCapture logs(platform::LogLevel::Info);
    // A server whose shutdown hangs until the test lets it go.
    auto hang = std::make_shared<platform::CancelToken>();
    auto stopRequested = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> returned = false;
    ServiceControlLoop loop(reporter, clock);
    loop.post(kControlStop);

    std::thread service([&] {
        loop.run([hang] { hang->wait(); }, [stopRequested] { *stopRequested = true; });
        returned = true;
    });
    ASSERT_TRUE(eventually([&] { return stopRequested->load(); }));
    clock.advance(29s);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    clock.advance(1s);
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    service.join();
    hang->cancel();

    // A stop that was asked for, however long the server took: no failure to recover from.
    EXPECT_EQ(reporter.all().back(), kStopped);
    EXPECT_EQ(logs.linesWithoutTime(), (Lines{"level=INFO msg=\"Windows service stopping...\"",
                                              "level=WARN msg=\"Windows service shutdown timeout\""}));
}

TEST(ServiceControlLoop, AStopBeforeTheServerBeganStillStopsIt) {
    RecordedStatuses reporter;
    platform::ManualClock clock;
    testing::LogCapture logs(platform::LogLevel::Info);
    Server server;
    // The server's thread gets going only once the stop has been requested.
    auto started = std::make_shared<platform::CancelToken>();
    auto late = [started, run = server.run()] {
        started->wait();
        run();
    };
    auto stop = [started, requestStop = server.requestStop()] {
        requestStop();
        started->cancel();
    };
    ServiceControlLoop loop(reporter, clock);
    loop.post(kControlStop);

    runToEnd(loop, late, stop);

    EXPECT_TRUE(*server.shutDown);
    EXPECT_TRUE(logs.contains("msg=\"Windows service stopped gracefully\""));
}

TEST(ServiceControlLoop, AServerThatEndsByItselfStopsTheService) {
    RecordedStatuses reporter;
    platform::ManualClock clock;
    testing::LogCapture logs(platform::LogLevel::Info);
    std::atomic<int> stopRequests = 0;
    ServiceControlLoop loop(reporter, clock);

    runToEnd(
        loop, [] {}, [&] { ++stopRequests; });

    // Stopped with a service-specific exit code: a failure, which the recovery actions answer.
    const ServiceStatus failed{ServiceState::Stopped, 0, 0ms, kServerEndedExitCode};
    EXPECT_NE(kServerEndedExitCode, 0u);
    EXPECT_EQ(reporter.all(), (std::vector<ServiceStatus>{kStartPending, kRunning, kStopPending, failed}));
    EXPECT_EQ(stopRequests, 1);
    EXPECT_EQ(logs.linesWithoutTime(), (Lines{"level=WARN msg=\"Server ended without a stop request\"",
                                              "level=INFO msg=\"Windows service stopping...\"",
                                              "level=INFO msg=\"Windows service stopped gracefully\""}));
}

}  // namespace
}  // namespace vyrn::service
