/*
 * Turns each record into one key=value line and hands it to the sink, then to the named
 * destinations. logAt fetches the current Logger from the slot under a lock and formats and writes
 * after releasing it, so slow output does not hold up a change of level or sink. The setters alter
 * the parts kept in the slot and rebuild a Logger from them, which is not changed afterwards.
 * Attributes of open LogContext scopes come from a per-thread chain that Logger::write walks.
 */
#include "platform/log.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/calendar_time.hpp"
#include "platform/go_quote.hpp"
#include "platform/log_ring.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::platform {

std::string_view levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an int.
    return "INFO";
}

// std::to_chars gives the shortest text that reads back as the same double, whatever the locale.
// On an error the value is left empty.
LogAttr::LogAttr(std::string k, double v) : key(std::move(k)) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    value.assign(buf, ec == std::errc() ? end : buf);
}

namespace detail {

namespace {

// Decides whether a text can stand bare between the spaces and '=' signs of a line: a=b needs
// quotes, café does not, and a backslash alone does not call for them.
bool needsQuoting(std::string_view s) {
    if (s.empty()) return true;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b <= ' ' || b == '=' || b == '"' || b == 0x7f) return true;
            ++i;
            continue;
        }
        auto decoded = decodeUtf8(s, i);
        // A valid code point below 0xa0 is here one of the control characters U+0080 to U+009F,
        // since ASCII was handled above.
        if (!decoded.valid || isUnicodeSpace(decoded.codePoint) || decoded.codePoint < 0xa0) return true;
        i += decoded.length;
    }
    return false;
}

}  // namespace

std::string quoteIfNeeded(std::string_view s) { return needsQuoting(s) ? goQuote(s) : std::string(s); }

std::string rfc3339Millis(std::int64_t unixMillis) {
    std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    int millis = static_cast<int>(unixMillis % 1000);
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -1 gives
    // second 0 and -1 ms, corrected here to second -1 and .999.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    LocalCalendarTime local = localCalendarTime(seconds);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local.fields);
    std::string out(buf, n);
    std::snprintf(buf, sizeof buf, ".%03d", millis);
    out += buf;
    long offset = local.utcOffsetSeconds;
    if (offset == 0) {
        out += 'Z';
    } else {
        char sign = offset < 0 ? '-' : '+';
        // The sign is already taken, so both parts come from the absolute value: -12600 gives
        // -03:30, where dividing the negative number would put a minus in each part.
        if (offset < 0) offset = -offset;
        std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
        out += buf;
    }
    return out;
}

bool isSecretAttribute(std::string_view key) {
    const std::string lowered = asciiLowered(key);
    for (std::string_view word : {"password", "passwd", "token", "cookie", "secret", "authorization"}) {
        // A match anywhere in the name counts, so "sessionToken" and "token_count" are both
        // masked.
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace detail

namespace {
// The innermost context of this thread; each one points at the one it was opened in.
thread_local const LogContext* innermostContext = nullptr;

void appendAttribute(std::string& line, const LogAttr& attr) {
    line += ' ';
    line += detail::quoteIfNeeded(attr.key);
    line += '=';
    line += detail::isSecretAttribute(attr.key) ? std::string(detail::kMaskedValue) : detail::quoteIfNeeded(attr.value);
}
}  // namespace

// outer_ takes the old innermostContext before the body overwrites it, which links the scopes. The
// destructor puts it back, so scopes must end in reverse order on the thread that opened them, as
// local variables do.
LogContext::LogContext(std::initializer_list<LogAttr> attrs) : attrs_(attrs), outer_(innermostContext) {
    innermostContext = this;
}

LogContext::~LogContext() { innermostContext = outer_; }

void Logger::write(LogLevel level, std::string_view msg, std::initializer_list<LogAttr> attrs) const {
    // The caller has already built and formatted the attributes, so this saves only the assembly
    // of the line and the output.
    if (!enabled(level)) return;
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string line;
    line.reserve(96 + msg.size());
    line += "time=";
    line += detail::rfc3339Millis(now);
    line += " level=";
    line += levelName(level);
    line += " msg=";
    line += detail::quoteIfNeeded(msg);
    for (const auto& attr : attrs) appendAttribute(line, attr);
    std::vector<const LogContext*> contexts;
    // The chain runs from the inner scope outwards, so it is collected first and then walked
    // backwards: with B opened inside A it yields B, A and the line carries A's attributes before
    // B's.
    for (const LogContext* context = innermostContext; context != nullptr; context = context->outer_) {
        contexts.push_back(context);
    }
    for (auto context = contexts.rbegin(); context != contexts.rend(); ++context) {
        for (const auto& attr : (*context)->attrs_) appendAttribute(line, attr);
    }
    line += '\n';
    // No lock is held here: several threads may be in the sink or a destination at once, and each
    // must do its own locking.
    sink_(line);
    for (const auto& destination : destinations_) destination(level, line);
}

LogSink stdoutSink() {
    return [](std::string_view line) {
        // One write per record keeps lines whole when several threads log at once.
        const char* data = line.data();
        std::size_t left = line.size();
        // A short write continues from where it stopped; an error gives up the rest of the line.
        while (left > 0) {
            ssize_t n = ::write(STDOUT_FILENO, data, left);
            if (n <= 0) return;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    };
}

namespace {
// The logger with its sink and destinations, swapped whole under one lock: a record goes to the
// old or the new logger, never half to each. (A mutex rather than std::atomic<std::shared_ptr>,
// whose lock bit thread sanitizers cannot see.)
struct LoggerSlot {
    // Guards the members below.
    std::mutex mutex;
    LogLevel level = LogLevel::Info;
    std::shared_ptr<const LogSink> sink = std::make_shared<const LogSink>(stdoutSink());
    std::map<std::string, LogDestination, std::less<>> destinations = {
        {"recent", [](LogLevel recordLevel, std::string_view line) { recentLogRecords().add(recordLevel, line); }},
    };
    std::shared_ptr<const Logger> logger;

    // Runs after the member initialisers, so rebuild finds the default sink and the "recent"
    // destination in place.
    LoggerSlot() { rebuild(); }

    // Under the lock.
    void rebuild() {
        // The map is ordered by name, so "file" is called before "recent". The functions are
        // copied into every new Logger, so one that keeps state must share it through a pointer or
        // reference.
        std::vector<LogDestination> all;
        all.reserve(destinations.size());
        for (const auto& [name, destination] : destinations) all.push_back(destination);
        logger = std::make_shared<const Logger>(level, *sink, std::move(all));
    }
};
LoggerSlot& slot() {
    static LoggerSlot instance;
    return instance;
}
}  // namespace

// The returned pointer keeps its Logger alive while a record is being written, even if the slot
// gets a new one meanwhile.
std::shared_ptr<const Logger> currentLogger() {
    std::lock_guard lock(slot().mutex);
    return slot().logger;
}

void setLoggerLevel(LogLevel level) {
    std::lock_guard lock(slot().mutex);
    slot().level = level;
    slot().rebuild();
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(slot().mutex);
    slot().sink = std::make_shared<const LogSink>(std::move(sink));
    slot().rebuild();
}

// A thread that fetched the earlier Logger may still call a removed destination after this
// returns, so what the function uses must stay alive as long as the function does.
void setLogDestination(std::string_view name, LogDestination destination) {
    std::lock_guard lock(slot().mutex);
    if (destination) {
        slot().destinations.insert_or_assign(std::string(name), std::move(destination));
    } else if (auto it = slot().destinations.find(name); it != slot().destinations.end()) {
        slot().destinations.erase(it);
    }
    slot().rebuild();
}

void logAt(LogLevel level, std::string_view msg, std::initializer_list<LogAttr> attrs) {
    currentLogger()->write(level, msg, attrs);
}

bool logEnabled(LogLevel level) { return currentLogger()->enabled(level); }

}  // namespace vyrn::platform
