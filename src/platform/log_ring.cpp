#include "platform/log_ring.hpp"

#include "platform/utf8.hpp"

namespace vyrn::platform {

namespace {

// The line without its newline, at most LogRing::kMaxLineBytes, never ending inside a UTF-8
// sequence.
std::string keptText(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.size() <= LogRing::kMaxLineBytes) return std::string(line);
    std::string kept(utf8Prefix(line, LogRing::kMaxLineBytes - LogRing::kCutMark.size()));
    kept += LogRing::kCutMark;
    return kept;
}

}  // namespace

void LogRing::add(LogLevel level, std::string_view line) {
    if (capacity_ == 0) return;
    LogRingRecord record{level, keptText(line)};
    std::lock_guard lock(mutex_);
    if (records_.size() == capacity_) records_.pop_front();
    records_.push_back(std::move(record));
}

std::vector<LogRingRecord> LogRing::newestFirst(LogLevel minimum) const {
    std::vector<LogRingRecord> out;
    std::lock_guard lock(mutex_);
    out.reserve(records_.size());
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if (static_cast<int>(it->level) >= static_cast<int>(minimum)) out.push_back(*it);
    }
    return out;
}

void LogRing::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

LogRing& recentLogRecords() {
    // Never destroyed: records may be written while the process ends.
    static LogRing* ring = new LogRing(kRecentLogRecords);
    return *ring;
}

}  // namespace vyrn::platform
