#include "http/handler_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vyrn::http {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until it opens; every wait is bounded.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitOpen() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return open_; });
    }
    void arrive() {
        std::lock_guard lock(mutex_);
        ++arrived_;
        changed_.notify_all();
    }
    bool waitArrived(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return arrived_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};

// Polls a condition for at most 10 s.
template <class Condition>
bool eventually(Condition condition) {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(HandlerPool, RunsEveryTaskAtOnceUpToTheCapAndRefusesPastIt) {
    HandlerPool pool({.maxThreads = 4, .idleTimeout = 10s});
    Gate gate;
    auto blocked = [&] {
        gate.arrive();
        gate.waitOpen();
    };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.tryRun(blocked));
    ASSERT_TRUE(gate.waitArrived(4)) << "all four run at the same time, none waits for another";
    EXPECT_EQ(pool.busy(), 4u);
    std::atomic<bool> ranPastTheCap = false;
    EXPECT_FALSE(pool.tryRun([&] { ranPastTheCap = true; }));

    gate.open();
    ASSERT_TRUE(eventually([&] { return pool.busy() == 0; }));
    EXPECT_EQ(pool.threads(), 4u) << "idle threads wait for the next task";
    std::atomic<int> ran = 0;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pool.tryRun([&] { ++ran; }));
    ASSERT_TRUE(eventually([&] { return ran == 4; }));
    EXPECT_EQ(pool.threads(), 4u) << "the idle threads took the tasks; none was added";
    EXPECT_FALSE(ranPastTheCap);
}

TEST(HandlerPool, IdleThreadsEndAndTheLastOneReportsIt) {
    std::atomic<int> retirements = 0;
    HandlerPool pool({.maxThreads = 8, .idleTimeout = 50ms}, [&] { ++retirements; });
    Gate gate;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.tryRun([&] {
            gate.arrive();
            gate.waitOpen();
        }));
    }
    ASSERT_TRUE(gate.waitArrived(3));
    EXPECT_EQ(pool.threads(), 3u);
    gate.open();
    ASSERT_TRUE(eventually([&] { return pool.threads() == 0; }));
    EXPECT_EQ(retirements, 1) << "once, when the last thread ended";

    std::atomic<bool> ran = false;
    EXPECT_TRUE(pool.tryRun([&] { ran = true; })) << "a new thread after all have ended";
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

TEST(HandlerPool, StoppingRefusesNewTasksAndWaitsForTheRunningOnes) {
    Gate gate;
    std::atomic<bool> finished = false;
    {
        HandlerPool pool({.maxThreads = 4, .idleTimeout = 10s});
        ASSERT_TRUE(pool.tryRun([] {}));
        ASSERT_TRUE(pool.tryRun([&] {
            gate.arrive();
            gate.waitOpen();
            finished = true;
        }));
        ASSERT_TRUE(gate.waitArrived(1));
        pool.stop();
        EXPECT_FALSE(pool.tryRun([] {}));
        EXPECT_FALSE(pool.waitForThreads(50ms)) << "a task is still running";
        gate.open();
        EXPECT_TRUE(pool.waitForThreads(10s));
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vyrn::http
