// The ring of recent records behind the logging page: its bound, its order, its level filter, and
// that it holds the records as the logger wrote them, secrets masked.
#include "platform/log_ring.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.hpp"

namespace vyrn::platform {
namespace {

// Keeps the order of the records and drops their levels, so a test can compare the texts alone.
std::vector<std::string> lines(const std::vector<LogRingRecord>& records) {
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record.line);
    return out;
}

// Five records go into room for three, so 1 and 2 are pushed out. The ring stores a line without
// its final newline, and it takes records again after being cleared.
TEST(LogRing, KeepsTheNewestUpToItsBoundNewestFirst) {
    LogRing ring(3);
    for (int i = 1; i <= 5; ++i) ring.add(LogLevel::Info, "record " + std::to_string(i) + "\n");

    EXPECT_EQ(lines(ring.newestFirst()), (std::vector<std::string>{"record 5", "record 4", "record 3"}));

    ring.clear();
    EXPECT_TRUE(ring.newestFirst().empty());
    ring.add(LogLevel::Info, "after the clearing\n");
    EXPECT_EQ(lines(ring.newestFirst()), (std::vector<std::string>{"after the clearing"}));
}

// A record is shown when its level is the minimum or above, and the order stays newest first
// whatever the filter leaves out.
TEST(LogRing, FiltersByTheLowestLevelShown) {
    LogRing ring(10);
    ring.add(LogLevel::Debug, "d\n");
    ring.add(LogLevel::Info, "i\n");
    ring.add(LogLevel::Warn, "w\n");
    ring.add(LogLevel::Error, "e\n");
    ring.add(LogLevel::Info, "i2\n");

    struct Case {
        LogLevel minimum;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {LogLevel::Debug, {"i2", "e", "w", "i", "d"}},
        {LogLevel::Info, {"i2", "e", "w", "i"}},
        {LogLevel::Warn, {"e", "w"}},
        {LogLevel::Error, {"e"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(ring.newestFirst(c.minimum)), c.shown) << levelName(c.minimum);
    }
    // The filter picks from the records kept: the bound counts every level.
    LogRing small(2);
    // The two Info records fill the ring and push the error out, so a filter for errors finds
    // nothing.
    small.add(LogLevel::Error, "old error\n");
    small.add(LogLevel::Info, "a\n");
    small.add(LogLevel::Info, "b\n");
    EXPECT_TRUE(small.newestFirst(LogLevel::Error).empty());
}

TEST(LogRing, CutsALongRecordAtACharacterBoundary) {
    LogRing ring(1);
    // The cut falls inside the two bytes of an "é".
    const std::size_t room = LogRing::kMaxLineBytes - LogRing::kCutMark.size();
    std::string line(room - 1, 'a');
    line.append("\xc3\xa9").append(5000, 'b').append("\n");
    std::string expected(room - 1, 'a');
    expected.append(LogRing::kCutMark);

    ring.add(LogLevel::Info, line);

    const std::string kept = ring.newestFirst()[0].line;
    EXPECT_LE(kept.size(), LogRing::kMaxLineBytes);
    EXPECT_EQ(kept, expected);
}

TEST(LogRing, TheProcessRingHoldsTheLoggersRecordsWithSecretsMasked) {
    testing::LogCapture capture(LogLevel::Debug);
    // This ring is shared by the process and may still hold records of earlier tests, which would
    // upset the count of three below.
    recentLogRecords().clear();
    EXPECT_EQ(recentLogRecords().capacity(), 500u);

    // The secrets sit under names in different forms, some with the telling word inside, while
    // username and uri have to stay readable.
    logInfo("Login refused", {{"username", "eve"}, {"password", "hunter2"}});
    logDebug("Request", {{"Cookie", "vyrn-runtime-guid=vms-1-abc"}, {"bearerToken", "vms-1-abc"}});
    logWarn("Session", {{"sessionToken", "vms-1-def"}, {"uri", "/status.html"}});

    auto records = recentLogRecords().newestFirst();
    ASSERT_EQ(records.size(), 3u);
    const std::string all = capture.text();
    for (const char* secret : {"hunter2", "vms-1-abc", "vms-1-def"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " on standard output";
        for (const auto& record : records) EXPECT_EQ(record.line.find(secret), std::string::npos) << record.line;
    }
    // The ring holds what standard output got, line for line.
    auto written = capture.lines();
    ASSERT_EQ(written.size(), 3u);
    // The ring gives the newest first and the capture the oldest first, so record 2 - i pairs with
    // line i. The newline is added back because the ring drops it.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(records[2 - i].line + "\n", written[i]);
    EXPECT_EQ(records[0].level, LogLevel::Warn);
    EXPECT_NE(records[0].line.find("sessionToken=[masked] uri=/status.html"), std::string::npos) << records[0].line;
    EXPECT_NE(records[2].line.find("username=eve password=[masked]"), std::string::npos) << records[2].line;
}

TEST(LogRing, RecordsFromManyThreadsAllArriveWhole) {
    // Four threads with 1000 records each fill the ring exactly. Nothing is pushed out, so a count
    // below 4000 can only mean a lost record.
    LogRing ring(4000);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&ring, t] {
            for (int i = 0; i < 1000; ++i) ring.add(LogLevel::Info, "thread " + std::to_string(t) + " record\n");
        });
    }
    for (auto& writer : writers) writer.join();

    auto records = ring.newestFirst();
    ASSERT_EQ(records.size(), 4000u);
    for (const auto& record : records) {
        ASSERT_TRUE(record.line.starts_with("thread ") && record.line.ends_with(" record")) << record.line;
    }
}

}  // namespace
}  // namespace vyrn::platform
