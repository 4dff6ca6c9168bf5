// The threads request handlers run on: each task gets a thread of its own, an idle one when there
// is one, else a new one, up to a cap; a thread left idle for a while ends.
//
// The threads keep the system's default stack size. That reserves address space only (pages
// become resident as they are touched), and after a burst it gives back more than small stacks:
// glibc keeps up to 40 MiB of ended threads' stacks for reuse, each with its top pages resident,
// so the smaller the stacks, the more of them it keeps (measured with bench/vms_stall).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace vyrn::http {

struct HandlerPoolLimits {
    std::size_t maxThreads = 256;                 // tasks running at once; tryRun refuses past it
    std::chrono::milliseconds idleTimeout{2000};  // an idle thread ends after this
};

class HandlerPool {
public:
    // `allRetired` runs on the last thread to end for want of work, just before it ends (it still
    // counts in threads() meanwhile): the moment to give memory back.
    explicit HandlerPool(HandlerPoolLimits limits, std::function<void()> allRetired = {});
    // Stops, then waits for every thread to end, the tasks still running included.
    ~HandlerPool();
    HandlerPool(const HandlerPool&) = delete;
    HandlerPool& operator=(const HandlerPool&) = delete;

    // Runs the task on a thread of its own at once; false, and the task is dropped unrun, when
    // `maxThreads` tasks are running already, the system refuses a thread, or the pool stopped.
    bool tryRun(std::function<void()> task);

    // Takes no task from here on; idle threads end now, busy ones when their task is done.
    void stop();
    // After stop(): waits, at most for the timeout, until every thread has ended; false when some
    // task was still running.
    bool waitForThreads(std::chrono::milliseconds timeout);

    std::size_t threads() const;  // running or idle
    std::size_t busy() const;     // running a task

private:
    struct Worker;
    void work(std::function<void()> task);

    const HandlerPoolLimits limits_;
    const std::function<void()> allRetired_;
    mutable std::mutex mutex_;
    std::condition_variable threadEnded_;
    std::vector<Worker*> idle_;  // the last to go idle is handed the next task, so the others can end
    std::size_t threads_ = 0;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

}  // namespace vyrn::http
