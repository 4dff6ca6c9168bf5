// The pure steps of the logging page's recent log records: the level the query asks for, and a
// record split into the columns the page shows.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/log.hpp"
#include "platform/log_ring.hpp"

namespace vyrn::handlers {

// What the query's "level" asks for: that level and the ones above it.
struct LogLevelFilter {
    platform::LogLevel minimum = platform::LogLevel::Debug;
    std::string selected;  // "INFO", "WARN", "ERROR", or empty for every record (DEBUG and above)
    std::string unknown;   // a level asked for that there is none of; then every record is shown
};

// From the decoded query: "level" absent or empty shows every record; a level name, in any
// letter case, that level and above.
LogLevelFilter readLogLevelFilter(const std::map<std::string, std::string>& query);

// One record as the page's table shows it.
struct ShownLogRecord {
    std::string Time;        // "YYYY-MM-DD hh:mm:ss", the record's local time
    std::string Level;       // DEBUG, INFO, WARN or ERROR
    std::string LevelClass;  // the badge's colour
    std::string Text;        // the rest of the line, from "msg=" on, as written
};

ShownLogRecord shownLogRecord(const platform::LogRingRecord& record);

}  // namespace vyrn::handlers
