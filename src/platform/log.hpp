// The one structured logger: key=value text records, one line each, levels filtered here. Every
// record goes to the main sink (standard output) and to the destinations added for the run (the
// ring of recent records always, the log file and the Windows Event Log where they are on).
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Takes whole lines, newline included; called once per record, from any thread.
using LogSink = std::function<void(std::string_view line)>;
// A sink that also hears the record's level (the Event Log takes warnings and errors only).
using LogDestination = std::function<void(LogLevel level, std::string_view line)>;

class Logger {
public:
    Logger(LogLevel level, LogSink sink, std::vector<LogDestination> destinations = {})
        : level_(level), sink_(std::move(sink)), destinations_(std::move(destinations)) {}

    bool enabled(LogLevel level) const { return static_cast<int>(level) >= static_cast<int>(level_); }
    LogLevel level() const { return level_; }
    // The line goes to the sink, then to each destination in turn.
    void write(LogLevel level, std::string_view msg, std::initializer_list<LogAttr> attrs) const;

private:
    LogLevel level_;
    LogSink sink_;
    std::vector<LogDestination> destinations_;
};

// The sink used by default: one write(2) per line on standard output.
LogSink stdoutSink();

// The process-wide logger; replaced as a whole, so a record goes wholly to the old or the new one.
std::shared_ptr<const Logger> currentLogger();
// Keeps the current sink and changes the level.
void setLoggerLevel(LogLevel level);
// Keeps the current level and sends records to another sink (tests capture records this way).
// The destinations stay.
void setLogSink(LogSink sink);
// Adds the destination under `name`, replacing one of that name; an empty function removes it.
// The logger is replaced whole, so a record reaches the old set of destinations or the new one.
// "recent", the ring of recent records (log_ring.hpp), is there from the start.
void setLogDestination(std::string_view name, LogDestination destination);

// While it lives, every record made on this thread carries these attributes after its own: the
// request handler names the request's remote address this way. Scopes nest; the outer one's
// attributes come first.
class LogContext {
public:
    explicit LogContext(std::initializer_list<LogAttr> attrs);
    ~LogContext();
    LogContext(const LogContext&) = delete;
    LogContext& operator=(const LogContext&) = delete;

private:
    friend class Logger;
    std::vector<LogAttr> attrs_;
    const LogContext* outer_;
};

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
// Whether an attribute of that name would carry a secret: its name holds "password", "passwd",
// "token", "cookie", "secret" or "authorization", in any letter case. Its value is written as
// kMaskedValue, whatever the caller passed.
bool isSecretAttribute(std::string_view key);
inline constexpr std::string_view kMaskedValue = "[masked]";
}  // namespace detail

}  // namespace vyrn::platform
