// Captures the log records written while it lives, at the level given.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log.hpp"

namespace vyrn::testing {

class LogCapture {
public:
    explicit LogCapture(platform::LogLevel level = platform::LogLevel::Debug) {
        previousLevel_ = platform::currentLogger()->level();
        platform::setLoggerLevel(level);
        platform::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() {
        platform::setLogSink(platform::stdoutSink());
        platform::setLoggerLevel(previousLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string text() const {
        std::string all;
        for (const auto& line : lines()) all += line;
        return all;
    }
    bool contains(std::string_view fragment) const { return text().find(fragment) != std::string::npos; }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::LogLevel previousLevel_;
};

}  // namespace vyrn::testing
