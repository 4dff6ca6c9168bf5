#include "handlers/log_records_model.hpp"

#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

constexpr platform::LogLevel kLevels[] = {platform::LogLevel::Debug, platform::LogLevel::Info, platform::LogLevel::Warn,
                                          platform::LogLevel::Error};

std::string_view badgeClass(platform::LogLevel level) {
    switch (level) {
        case platform::LogLevel::Debug: return "text-bg-secondary";
        case platform::LogLevel::Info: return "text-bg-primary";
        case platform::LogLevel::Warn: return "text-bg-warning";
        case platform::LogLevel::Error: return "text-bg-danger";
    }
    return "text-bg-secondary";
}

// "2026-04-29T12:05:09.007+02:00" → "2026-04-29 12:05:09"; any other text stays as it is.
std::string shownTime(std::string_view time) {
    if (time.size() < 19 || time[10] != 'T') return std::string(time);
    return std::string(time.substr(0, 10)) + " " + std::string(time.substr(11, 8));
}

// The value of `key=` at the start of `line`, up to the next space; the line moves past it.
std::string_view takeField(std::string_view& line, std::string_view key) {
    if (!line.starts_with(key)) return {};
    line.remove_prefix(key.size());
    auto space = line.find(' ');
    std::string_view value = line.substr(0, space);
    line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    return value;
}

}  // namespace

LogLevelFilter readLogLevelFilter(const std::map<std::string, std::string>& query) {
    LogLevelFilter filter;
    auto it = query.find("level");
    if (it == query.end() || it->second.empty()) return filter;
    for (platform::LogLevel level : kLevels) {
        if (platform::equalsIgnoreCase(it->second, platform::levelName(level))) {
            filter.minimum = level;
            if (level != platform::LogLevel::Debug) filter.selected = platform::levelName(level);
            return filter;
        }
    }
    filter.unknown = it->second;
    return filter;
}

ShownLogRecord shownLogRecord(const platform::LogRingRecord& record) {
    std::string_view rest = record.line;
    std::string_view time = takeField(rest, "time=");
    // The level's field is the ring's own; the record keeps its level apart.
    (void)takeField(rest, "level=");
    return {shownTime(time), std::string(platform::levelName(record.level)), std::string(badgeClass(record.level)),
            std::string(rest)};
}

}  // namespace vyrn::handlers
