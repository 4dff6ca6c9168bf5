// The newest log records, kept in memory for the logging page: a bounded ring, newest first.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.hpp"

namespace vyrn::platform {

struct LogRingRecord {
    LogLevel level = LogLevel::Info;
    std::string line;  // as written, without its newline; cut to LogRing::kMaxLineBytes
};

class LogRing {
public:
    // A record longer than this keeps its start, cut at a character boundary, and ends in
    // kCutMark: the ring holds at most capacity times this much text, whatever was logged.
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::string_view kCutMark = " \u2026";

    explicit LogRing(std::size_t capacity) : capacity_(capacity) {}

    // Safe from any thread; the oldest record goes when the ring is full.
    void add(LogLevel level, std::string_view line);
    // The records at `minimum` or above, newest first.
    std::vector<LogRingRecord> newestFirst(LogLevel minimum = LogLevel::Debug) const;
    void clear();
    std::size_t capacity() const { return capacity_; }

private:
    mutable std::mutex mutex_;
    std::deque<LogRingRecord> records_;  // oldest first
    std::size_t capacity_;
};

inline constexpr std::size_t kRecentLogRecords = 500;

// The process's ring of the last kRecentLogRecords records; every logger writes to it.
LogRing& recentLogRecords();

}  // namespace vyrn::platform
