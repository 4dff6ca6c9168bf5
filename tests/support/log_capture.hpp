// Captures the log records written while it lives, at the level given.
#pragma once

#include <memory>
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
        // The sink shares the lines rather than pointing at this object: a record another thread
        // is writing while the capture goes still lands somewhere alive.
        platform::setLogSink([state = state_](std::string_view line) {
            std::lock_guard lock(state->mutex);
            state->lines.emplace_back(line);
        });
    }
    ~LogCapture() {
        platform::setLogSink(platform::stdoutSink());
        platform::setLoggerLevel(previousLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }
    std::string text() const {
        std::string all;
        for (const auto& line : lines()) all += line;
        return all;
    }
    bool contains(std::string_view fragment) const { return text().find(fragment) != std::string::npos; }
    // The records from "level=" on, without the time (which changes from run to run) and the
    // final newline.
    std::vector<std::string> linesWithoutTime() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            auto level = line.find("level=");
            std::string rest = level == std::string::npos ? line : line.substr(level);
            if (!rest.empty() && rest.back() == '\n') rest.pop_back();
            out.push_back(std::move(rest));
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(state_->mutex);
        state_->lines.clear();
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    platform::LogLevel previousLevel_;
};

}  // namespace vyrn::testing
