// The logging page's recent log records: the level the query asks for, and the columns of a record.
#include "handlers/log_records_model.hpp"

#include <gtest/gtest.h>

namespace vyrn::handlers {
namespace {

using platform::LogLevel;

TEST(LogLevelFilterQuery, NamesTheLowestLevelShown) {
    struct Case {
        std::map<std::string, std::string> query;
        LogLevel minimum;
        const char* selected;
        const char* unknown;
    };
    const Case cases[] = {
        {{}, LogLevel::Debug, "", ""},
        {{{"level", ""}}, LogLevel::Debug, "", ""},
        {{{"level", "DEBUG"}}, LogLevel::Debug, "", ""},
        {{{"level", "INFO"}}, LogLevel::Info, "INFO", ""},
        {{{"level", "warn"}}, LogLevel::Warn, "WARN", ""},
        {{{"level", "Error"}}, LogLevel::Error, "ERROR", ""},
        {{{"level", "FATAL"}}, LogLevel::Debug, "", "FATAL"},
        {{{"level", "<b>x</b>"}}, LogLevel::Debug, "", "<b>x</b>"},
        {{{"other", "WARN"}}, LogLevel::Debug, "", ""},
    };
    for (const auto& c : cases) {
        LogLevelFilter filter = readLogLevelFilter(c.query);
        const std::string asked = c.query.empty() ? "<none>" : c.query.begin()->second;
        EXPECT_EQ(filter.minimum, c.minimum) << asked;
        EXPECT_EQ(filter.selected, c.selected) << asked;
        EXPECT_EQ(filter.unknown, c.unknown) << asked;
    }
}

TEST(ShownLogRecords, SplitTimeAndLevelFromTheText) {
    struct Case {
        platform::LogRingRecord record;
        ShownLogRecord shown;
    };
    const Case cases[] = {
        {{LogLevel::Warn, "time=2026-04-29T12:05:09.007+02:00 level=WARN msg=\"Login refused\" remote=10.0.0.9:5"},
         {"2026-04-29 12:05:09", "WARN", "text-bg-warning", "msg=\"Login refused\" remote=10.0.0.9:5"}},
        {{LogLevel::Error, "time=2026-04-29T10:05:09.007Z level=ERROR msg=x err=\"a b\""},
         {"2026-04-29 10:05:09", "ERROR", "text-bg-danger", "msg=x err=\"a b\""}},
        {{LogLevel::Debug, "time=2026-04-29T10:05:09.007Z level=DEBUG msg=\"<script>alert(1)</script>\""},
         {"2026-04-29 10:05:09", "DEBUG", "text-bg-secondary", "msg=\"<script>alert(1)</script>\""}},
        {{LogLevel::Info, "time=2026-04-29T10:05:09.007Z level=INFO msg=short"},
         {"2026-04-29 10:05:09", "INFO", "text-bg-primary", "msg=short"}},
        // Anything else is shown as it is.
        {{LogLevel::Info, "a line of another shape"}, {"", "INFO", "text-bg-primary", "a line of another shape"}},
    };
    for (const auto& c : cases) {
        ShownLogRecord shown = shownLogRecord(c.record);
        EXPECT_EQ(shown.Time, c.shown.Time) << c.record.line;
        EXPECT_EQ(shown.Level, c.shown.Level) << c.record.line;
        EXPECT_EQ(shown.LevelClass, c.shown.LevelClass) << c.record.line;
        EXPECT_EQ(shown.Text, c.shown.Text) << c.record.line;
    }
}

}  // namespace
}  // namespace vyrn::handlers
