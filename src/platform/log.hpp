// The one structured logger: key=value text records, one line each, levels filtered here.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vyrn::platform {

enum class LogLevel { Debug = -4, Info = 0, Warn = 4, Error = 8 };

std::string_view levelName(LogLevel level);

// One attribute of a record. Values are formatted when the attribute is made.
struct LogAttr {
    std::string key;
    std::string value;

    LogAttr(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
    LogAttr(std::string k, std::string_view v) : key(std::move(k)), value(v) {}
    LogAttr(std::string k, const char* v) : key(std::move(k)), value(v) {}
    LogAttr(std::string k, bool v) : key(std::move(k)), value(v ? "true" : "false") {}
    template <std::integral T>
    LogAttr(std::string k, T v) : key(std::move(k)), value(std::to_string(v)) {}
    LogAttr(std::string k, double v);
};

using LogSink = std::function<void(std::string_view line)>;

class Logger {
public:
    Logger(LogLevel level, LogSink sink) : level_(level), sink_(std::move(sink)) {}

    bool enabled(LogLevel level) const { return static_cast<int>(level) >= static_cast<int>(level_); }
    LogLevel level() const { return level_; }
    void write(LogLevel level, std::string_view msg, std::initializer_list<LogAttr> attrs) const;

private:
    LogLevel level_;
    LogSink sink_;
};

// The sink used by default: one write(2) per line on standard output.
LogSink stdoutSink();

// The process-wide logger; replaced as a whole, so a record goes wholly to the old or the new one.
std::shared_ptr<const Logger> currentLogger();
void replaceLogger(std::shared_ptr<const Logger> logger);
// Keeps the current sink and changes the level.
void setLoggerLevel(LogLevel level);
// Keeps the current level and sends records to another sink (tests capture records this way).
void setLogSink(LogSink sink);

void logAt(LogLevel level, std::string_view msg, std::initializer_list<LogAttr> attrs = {});
inline void logDebug(std::string_view msg, std::initializer_list<LogAttr> attrs = {}) {
    logAt(LogLevel::Debug, msg, attrs);
}
inline void logInfo(std::string_view msg, std::initializer_list<LogAttr> attrs = {}) {
    logAt(LogLevel::Info, msg, attrs);
}
inline void logWarn(std::string_view msg, std::initializer_list<LogAttr> attrs = {}) {
    logAt(LogLevel::Warn, msg, attrs);
}
inline void logError(std::string_view msg, std::initializer_list<LogAttr> attrs = {}) {
    logAt(LogLevel::Error, msg, attrs);
}
bool logEnabled(LogLevel level);

namespace detail {
// Quotes a message or value that holds spaces, quotes, '=' or control characters (or is empty).
std::string quoteIfNeeded(std::string_view text);
// Local time in RFC 3339 form with milliseconds, "Z" for a zero offset.
std::string rfc3339Millis(std::int64_t unixMillis);
}  // namespace detail

}  // namespace vyrn::platform
