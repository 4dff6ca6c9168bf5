#include "http/handler_pool.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/log.hpp"

namespace vyrn::http {

// An idle thread waits on its own condition until handed a task or told to end.
struct HandlerPool::Worker {
    std::condition_variable wake;
    std::function<void()> task;
};

HandlerPool::HandlerPool(HandlerPoolLimits limits, std::function<void()> allRetired)
    : limits_(limits), allRetired_(std::move(allRetired)) {}

HandlerPool::~HandlerPool() {
    stop();
    std::unique_lock lock(mutex_);
    threadEnded_.wait(lock, [&] { return threads_ == 0; });
}

bool HandlerPool::tryRun(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->task = std::move(task);
        ++busy_;
        worker->wake.notify_one();
        return true;
    }
    if (threads_ >= limits_.maxThreads) return false;
    ++threads_;
    ++busy_;
    lock.unlock();
    try {
        std::thread([this, task = std::move(task)]() mutable { work(std::move(task)); }).detach();
        return true;
    } catch (const std::system_error& e) {
        platform::logError("Request thread not started", {{"err", e.what()}});
    }
    lock.lock();
    --threads_;
    --busy_;
    threadEnded_.notify_all();
    return false;
}

void HandlerPool::work(std::function<void()> task) {
    Worker self;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        task();
        task = nullptr;  // what the task held goes before the thread counts as idle
        lock.lock();
        --busy_;
        if (stopping_) break;
        idle_.push_back(&self);
        self.wake.wait_for(lock, limits_.idleTimeout, [&] { return self.task || stopping_; });
        if (self.task) {
            task = std::move(self.task);
            self.task = nullptr;
            continue;  // tryRun took it off the idle list and counted it busy
        }
        idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
        if (!stopping_ && allRetired_ && threads_ == 1) {
            // The last thread: nothing runs, so the memory the burst of work left can go back.
            lock.unlock();
            allRetired_();
            lock.lock();
        }
        break;
    }
    --threads_;
    threadEnded_.notify_all();
    // The pool may be destroyed as soon as the lock is released: nothing of it is touched after.
}

void HandlerPool::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (Worker* worker : idle_) worker->wake.notify_one();
}

bool HandlerPool::waitForThreads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return threadEnded_.wait_for(lock, timeout, [&] { return threads_ == 0; });
}

std::size_t HandlerPool::threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

std::size_t HandlerPool::busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

}  // namespace vyrn::http
