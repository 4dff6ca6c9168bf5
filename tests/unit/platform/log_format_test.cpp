/*
 * Checks how a log record becomes a line of text and who receives it. The quoting, the time and
 * the names of secrets are checked on the detail functions directly; the other tests log through
 * logInfo and its siblings while a LogCapture is in place, then compare the lines it collected.
 * The logger is shared by the process, so a capture sets the level a test needs, and a test that
 * adds a destination removes it again. Attributes of a LogContext belong to one thread and last as
 * long as the object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/log.hpp"
#include "support/log_capture.hpp"

namespace vyrn::platform {
namespace {

// A value is quoted when it is empty or holds a space, an equals sign, a quote, a control
// character or a byte that is not valid UTF-8. A lone backslash or an accented letter leaves it
// bare. The no-break space forces the quotes but is written as it is inside them.
TEST(LogQuoting, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"tab\there", "\"tab\\there\""},
        {"bell\x07", "\"bell\\a\""},
        {"esc\x1b", "\"esc\\x1b\""},
        {"back\\slash", "back\\slash"},
        {"{Username:admin Password: Port:8080 Debug:false}", "\"{Username:admin Password: Port:8080 Debug:false}\""},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"nb\xc2\xa0space", "\"nb\xc2\xa0space\""},
        {"bad\xff", "\"bad\\xff\""},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::quoteIfNeeded(c.in), c.out) << c.in;
}

TEST(LogRecord, TimeLevelMessageThenAttributesInOrder) {
    testing::LogCapture capture(LogLevel::Info);
    logInfo("Server starting", {{"address", "http://127.0.0.1:8080"}, {"port", 8080}, {"ok", true}});
    logDebug("hidden at info level");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].back(), '\n');
    // The zone may be Z or a signed offset, so the test holds wherever it runs. regex_match has to
    // cover the whole line, which is why the newline is cut off first and why a stray attribute
    // would fail.
    const std::regex expected(R"(time=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3})"
                              R"((Z|[+-][0-9]{2}:[0-9]{2}) level=INFO msg="Server starting" )"
                              R"(address=http://127\.0\.0\.1:8080 port=8080 ok=true)");
    EXPECT_TRUE(std::regex_match(lines[0].substr(0, lines[0].size() - 1), expected)) << lines[0];
}

TEST(LogRecord, TimeHasMillisecondsInTheLocalZone) {
    // 2026-04-29T12:05:09.007Z, formatted in the process's time zone.
    std::string text = detail::rfc3339Millis(1777464309007);
    // The date, the T and "hh:mm" fill the first 16 characters, so the 7 from there are the
    // seconds and milliseconds. They are the same in every zone whose offset is a whole number of
    // minutes.
    EXPECT_EQ(text.substr(16, 7), ":09.007") << text;
}

TEST(LogRecord, LevelsFilterAndSwapWhole) {
    testing::LogCapture capture(LogLevel::Warn);
    logInfo("dropped");
    logWarn("kept warn");
    logError("kept error", {{"err", "boom"}});
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_NE(capture.lines()[1].find("level=ERROR msg=\"kept error\" err=boom"), std::string::npos);

    // Swapping the logger while other threads log never splits or loses a record.
    capture.clear();
    // Both levels set below let errors through, so none of the 2000 records may be filtered out
    // and a smaller count means a lost one. The flag is set after the last record, so the swapping
    // goes on for as long as the writer logs.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) logError("tick", {{"i", i}});
        stop = true;
    });
    while (!stop) {
        setLoggerLevel(LogLevel::Debug);
        setLoggerLevel(LogLevel::Error);
    }
    writer.join();
    auto lines = capture.lines();
    EXPECT_EQ(lines.size(), 2000u);
    for (const auto& line : lines) ASSERT_EQ(line.back(), '\n');
}

// The telling word may stand inside a longer name and in any letter case, as in nxPassword or
// BearerToken. Masking replaces the whole value but keeps the key as it was given.
TEST(LogRecord, AttributesNamedForSecretsAreMasked) {
    struct Case {
        std::string key;
        bool secret;
    };
    const Case cases[] = {
        {"password", true},    {"nxPassword", true}, {"PASSWD", true},  {"token", true},
        {"BearerToken", true}, {"Cookie", true},     {"secret", true},  {"Authorization", true},
        {"username", false},   {"err", false},       {"uri", false},    {"remote", false},
        {"requestURI", false}, {"config", false},    {"origin", false}, {"header", false},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::isSecretAttribute(c.key), c.secret) << c.key;

    testing::LogCapture capture(LogLevel::Info);
    logInfo("Login", {{"username", "eve"}, {"password", "hunter2"}, {"Cookie", "vyrn-runtime-guid=abc"}});
    ASSERT_EQ(capture.linesWithoutTime(),
              (std::vector<std::string>{"level=INFO msg=Login username=eve password=[masked] Cookie=[masked]"}));
}

// A record's own attributes come first, then those of the outer context, then those of the inner
// one. The thread started inside the scope gets none of them, and neither does a record logged
// after the scope ends.
TEST(LogRecord, AContextAddsItsAttributesToTheRecordsOfItsThread) {
    testing::LogCapture capture(LogLevel::Info);
    {
        LogContext request({{"remote", "10.0.0.9:51000"}});
        logWarn("Login refused", {{"username", "eve"}});
        {
            LogContext inner({{"step", "check"}});
            logInfo("nested");
        }
        std::thread other([] { logInfo("another thread"); });
        other.join();
    }
    logInfo("after the request");
    EXPECT_EQ(capture.linesWithoutTime(), (std::vector<std::string>{
                                              "level=WARN msg=\"Login refused\" username=eve remote=10.0.0.9:51000",
                                              "level=INFO msg=nested remote=10.0.0.9:51000 step=check",
                                              "level=INFO msg=\"another thread\"",
                                              "level=INFO msg=\"after the request\"",
                                          }));
}

TEST(LogRecord, DestinationsHearEachRecordWithItsLevelUntilRemoved) {
    testing::LogCapture capture(LogLevel::Info);
    // The destination holds its own share of the vector, so the vector stays valid for as long as
    // the logger keeps the function.
    auto heard = std::make_shared<std::vector<std::pair<LogLevel, std::string>>>();
    setLogDestination("test", [heard](LogLevel level, std::string_view line) { heard->emplace_back(level, line); });
    logInfo("one");
    logDebug("below the level");
    setLoggerLevel(LogLevel::Warn);  // a new level keeps the destinations
    logError("two");
    // A null function removes the destination, so "three" reaches only the capture: three lines
    // there, two heard here.
    setLogDestination("test", nullptr);
    logError("three");
    setLoggerLevel(LogLevel::Info);

    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(heard->size(), 2u);
    // A destination gets the finished line, newline included, exactly as the capture does.
    EXPECT_EQ((*heard)[0], std::make_pair(LogLevel::Info, lines[0]));
    EXPECT_EQ((*heard)[1], std::make_pair(LogLevel::Error, lines[1]));
}

}  // namespace
}  // namespace vyrn::platform
