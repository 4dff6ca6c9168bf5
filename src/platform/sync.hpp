// Cancellation and task counting shared by the background loops.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.hpp"

namespace vyrn::platform {

// A one-way switch that loops watch; cancelling twice is harmless.
class CancelToken {
public:
    void cancel() {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    bool cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    void wait() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_; });
    }
    // Sleeps until the clock reaches the deadline or the token is cancelled; true when cancelled.
    bool waitUntil(const Clock& clock, Clock::SteadyTime deadline) const {
        std::unique_lock lock(mutex_);
        return clock.waitUntil(lock, changed_, deadline, [&] { return cancelled_; });
    }
    template <class Rep, class Period>
    bool waitFor(const Clock& clock, std::chrono::duration<Rep, Period> timeout) const {
        return waitUntil(clock, clock.steadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancelled_ = false;
};

// Counts running tasks; wait() returns when the count is back to zero.
class WaitGroup {
public:
    void add(int n = 1) {
        std::lock_guard lock(mutex_);
        count_ += n;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--count_ <= 0) zero_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        zero_.wait(lock, [&] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    int count_ = 0;
};

}  // namespace vyrn::platform
