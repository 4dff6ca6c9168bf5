// Time behind one seam: steady time for intervals and deadlines, wall-clock time for what people
// read, and waiting for either. The program runs on the system clock; tests step a manual clock
// instead of sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace vyrn::platform {

class Clock {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual SteadyTime steadyNow() const = 0;
    virtual WallTime wallNow() const = 0;

    // Waits on `changed` (with `lock` held on entry and exit) until `done()` holds or the clock
    // reaches `deadline`; true when `done()` held. Whoever changes what `done` reads notifies
    // `changed` under the same mutex.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, SteadyTime deadline,
                           const std::function<bool()>& done) const = 0;
};

// The machine's clocks.
class SystemClock final : public Clock {
public:
    SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, SteadyTime deadline,
                   const std::function<bool()>& done) const override {
        return changed.wait_until(lock, deadline, done);
    }
};

// The process's system clock; what every component takes unless a test hands it another.
const Clock& systemClock();

// A clock that moves only when told to. Waiters wake when it is advanced; a wait also looks again
// every few milliseconds of real time, so a wake-up that races with the advance is late, never lost.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime wallStart = WallTime(std::chrono::hours(24 * 365 * 56)))
        : steady_(std::chrono::hours(1)), wall_(wallStart) {}

    SteadyTime steadyNow() const override;
    WallTime wallNow() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, SteadyTime deadline,
                   const std::function<bool()>& done) const override;

    // Moves both clocks forward and wakes the waiters.
    void advance(std::chrono::nanoseconds step);
    // Sets the wall clock alone, forward or back, as an administrator or time service would.
    void setWall(WallTime wall);

private:
    void wakeWaiters();

    mutable std::mutex mutex_;
    SteadyTime steady_;
    WallTime wall_;
    mutable std::set<std::condition_variable*> waiters_;
};

}  // namespace vyrn::platform
