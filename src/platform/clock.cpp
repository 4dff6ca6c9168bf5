/*
 * Keeps manual time behind one mutex and lets threads wait for it on their own condition
 * variables. A waiter registers its variable, sleeps briefly and withdraws it. A time change
 * updates the values under the mutex, releases it, then notifies the registered variables.
 */
#include "platform/clock.hpp"

namespace vyrn::platform {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

Clock::SteadyTime ManualClock::steadyNow() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

Clock::WallTime ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

bool ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, SteadyTime deadline,
                            const std::function<bool()>& done) const {
    constexpr auto kRecheck = std::chrono::milliseconds(5);
    for (;;) {
        if (done()) return true;
        if (steadyNow() >= deadline) return false;
        {
            // This inner scope frees mutex_ before the sleep: wait_for releases just the caller's
            // lock, so advance() would block if mutex_ were still held.
            std::lock_guard registry(mutex_);
            waiters_.insert(&changed);
        }
        changed.wait_for(lock, kRecheck);
        std::lock_guard registry(mutex_);
        waiters_.erase(&changed);
    }
}

void ManualClock::advance(std::chrono::nanoseconds step) {
    {
        std::lock_guard lock(mutex_);
        steady_ += step;
        wall_ += std::chrono::duration_cast<WallTime::duration>(step);
    }
    // Called after the block ends, because wakeWaiters() locks the same non-recursive mutex.
    wakeWaiters();
}

void ManualClock::setWall(WallTime wall) {
    {
        std::lock_guard lock(mutex_);
        wall_ = wall;
    }
    wakeWaiters();
}

void ManualClock::wakeWaiters() {
    std::lock_guard lock(mutex_);
    for (auto* waiter : waiters_) waiter->notify_all();
}

}  // namespace vyrn::platform
