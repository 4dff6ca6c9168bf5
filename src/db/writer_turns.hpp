// The turns the program's own transactions take, one at a time, before they seek SQLite's write
// lock (see Database::begin). A mutex and a condition variable rather than a timed mutex: waiters
// sleep until the turn is given back instead of polling, and every tool that checks threads sees
// the waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace vyrn::db {

class WriterTurns;

// A turn taken (or none): given back when it ends, or earlier by release().
class WriterTurn {
public:
    WriterTurn() = default;
    explicit WriterTurn(WriterTurns* turns) : turns_(turns) {}
    WriterTurn(WriterTurn&& other) noexcept : turns_(other.turns_) { other.turns_ = nullptr; }
    WriterTurn& operator=(WriterTurn&& other) noexcept {
        if (this != &other) {
            release();
            turns_ = other.turns_;
            other.turns_ = nullptr;
        }
        return *this;
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    ~WriterTurn() { release(); }

    bool held() const { return turns_ != nullptr; }
    inline void release();

private:
    WriterTurns* turns_ = nullptr;
};

class WriterTurns {
public:
    // Waits up to `wait` for the turn; none is held when that passes.
    WriterTurn take(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!free_.wait_for(lock, wait, [this] { return !taken_; })) return WriterTurn();
        taken_ = true;
        return WriterTurn(this);
    }

private:
    friend class WriterTurn;
    void giveBack() {
        {
            std::lock_guard lock(mutex_);
            taken_ = false;
        }
        free_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable free_;
    bool taken_ = false;
};

inline void WriterTurn::release() {
    if (turns_ != nullptr) std::exchange(turns_, nullptr)->giveBack();
}

}  // namespace vyrn::db
