#include "automation/cron_run_times.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/time_zones.hpp"

namespace vyrn::automation {
namespace {

using std::chrono::minutes;

// "2026-03-29 01:00" as an instant in UTC.
WallTime utc(const char* text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    EXPECT_EQ(std::sscanf(text, "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi), 5) << text;
    return WallTime(date::sys_days(date::year(y) / mo / d) + std::chrono::hours(h) + minutes(mi));
}

std::string utcText(std::optional<WallTime> when) {
    if (!when) return "never";
    return date::format("%Y-%m-%d %H:%M", std::chrono::floor<minutes>(*when));
}

struct Case {
    const char* expression;
    const char* zone;
    const char* after;     // UTC
    const char* expected;  // UTC
};

void expectNext(const Case& c) {
    auto cron = parseCronExpression(c.expression);
    ASSERT_TRUE(cron) << c.expression;
    const auto* zone = platform::findTimeZone(c.zone);
    ASSERT_NE(zone, nullptr) << c.zone;
    EXPECT_EQ(utcText(nextFiring(*cron, *zone, utc(c.after))), c.expected)
        << c.expression << " in " << c.zone << " after " << c.after;
}

TEST(CronRunTimes, NextFiringFollowsTheFields) {
    const Case cases[] = {
        {"*/15 * * * *", "Etc/UTC", "2026-12-14 10:07", "2026-12-14 10:15"},
        // Strictly after: a firing due at the instant given is already past.
        {"0 9 * * *", "Etc/UTC", "2026-12-14 09:00", "2026-12-15 09:00"},
        {"0 9 * * *", "Etc/UTC", "2026-12-14 08:59", "2026-12-14 09:00"},
        // Both day fields restricted: either counts (the 14th is a Monday, the 1st a Friday).
        {"0 9 1 * MON", "Etc/UTC", "2026-12-14 10:00", "2026-12-21 09:00"},
        {"0 9 1 * mon", "Etc/UTC", "2026-12-28 10:00", "2027-01-01 09:00"},
        // One of them "*" or "?": both must match.
        {"0 9 1 * ?", "Etc/UTC", "2026-12-14 10:00", "2027-01-01 09:00"},
        {"0 9 ? * 1", "Etc/UTC", "2026-12-14 10:00", "2026-12-21 09:00"},
        // Sunday as 0 and as SUN.
        {"0 12 * * 0", "Etc/UTC", "2026-12-14 10:00", "2026-12-20 12:00"},
        {"0 12 * * SUN", "Etc/UTC", "2026-12-14 10:00", "2026-12-20 12:00"},
        {"0 8-18/5 * * 1-5", "Etc/UTC", "2026-12-18 18:30", "2026-12-21 08:00"},
        {"0 8-18/5 * * 1-5", "Etc/UTC", "2026-12-21 08:00", "2026-12-21 13:00"},
        {"0 0 1 jan,JUL *", "Etc/UTC", "2026-12-14 10:00", "2027-01-01 00:00"},
        {"0 0 1 1,4,7,10 *", "Etc/UTC", "2027-01-01 00:00", "2027-04-01 00:00"},
        {"0 0 29 2 *", "Etc/UTC", "2026-03-01 00:00", "2028-02-29 00:00"},
        {"59 23 31 12 *", "Etc/UTC", "2026-12-31 23:59", "2027-12-31 23:59"},
        // The zone of the expression: 9:00 in Berlin is 8:00 UTC in winter, 7:00 in summer.
        {"0 9 * * *", "Europe/Berlin", "2026-12-14 10:00", "2026-12-15 08:00"},
        {"0 9 * * *", "Europe/Berlin", "2026-07-01 10:00", "2026-07-02 07:00"},
    };
    for (const Case& c : cases) expectNext(c);
}

// Berlin: 2026-03-29 02:00 CET becomes 03:00 CEST (01:00 UTC); 2026-10-25 03:00 CEST becomes
// 02:00 CET (01:00 UTC). New York: 2026-03-08 02:00 EST becomes 03:00 EDT (07:00 UTC); 2026-11-01
// 02:00 EDT becomes 01:00 EST (06:00 UTC).
TEST(CronRunTimes, DaylightSavingChanges) {
    const Case cases[] = {
        // A fixed time the spring-forward change skips fires once, at the change, and the next
        // day as usual.
        {"30 2 * * *", "Europe/Berlin", "2026-03-28 12:00", "2026-03-29 01:00"},
        {"30 2 * * *", "Europe/Berlin", "2026-03-29 01:00", "2026-03-30 00:30"},
        {"0 2 * * *", "Europe/Berlin", "2026-03-28 12:00", "2026-03-29 01:00"},
        {"30 2 * * *", "America/New_York", "2026-03-07 12:00", "2026-03-08 07:00"},
        // So do a list and a range of hours: each is a fixed time of day. Berlin's 2:30 fires at
        // the change and its 3:30 half an hour later; New York's 2:00 at the change, its 14:00 as usual.
        {"30 2-3 * * *", "Europe/Berlin", "2026-03-28 12:00", "2026-03-29 01:00"},
        {"30 2-3 * * *", "Europe/Berlin", "2026-03-29 01:00", "2026-03-29 01:30"},
        {"30 1-2 * * *", "Europe/Berlin", "2026-03-29 00:30", "2026-03-29 01:00"},
        {"0 2,14 * * *", "Europe/Berlin", "2026-03-28 14:00", "2026-03-29 01:00"},
        {"0 2,14 * * *", "America/New_York", "2026-03-07 20:00", "2026-03-08 07:00"},
        {"0 2,14 * * *", "America/New_York", "2026-03-08 07:00", "2026-03-08 18:00"},
        // Steps and wildcards follow real time: nothing in the skipped hour.
        {"*/30 * * * *", "Europe/Berlin", "2026-03-29 00:45", "2026-03-29 01:00"},
        {"0 */2 * * *", "America/New_York", "2026-03-08 06:30", "2026-03-08 08:00"},
        {"* 2 * * *", "Europe/Berlin", "2026-03-28 12:00", "2026-03-30 00:00"},
        // A fixed time the fall-back change repeats fires at its first occurrence only.
        {"30 2 * * *", "Europe/Berlin", "2026-10-24 12:00", "2026-10-25 00:30"},
        {"30 2 * * *", "Europe/Berlin", "2026-10-25 00:30", "2026-10-26 01:30"},
        {"30 1 * * *", "America/New_York", "2026-10-31 12:00", "2026-11-01 05:30"},
        {"30 1 * * *", "America/New_York", "2026-11-01 05:30", "2026-11-02 06:30"},
        // So does each time of a list or a range of hours.
        {"30 1,13 * * *", "America/New_York", "2026-10-31 20:00", "2026-11-01 05:30"},
        {"30 1,13 * * *", "America/New_York", "2026-11-01 05:30", "2026-11-01 18:30"},
        {"30 2-3 * * *", "Europe/Berlin", "2026-10-24 12:00", "2026-10-25 00:30"},
        {"30 2-3 * * *", "Europe/Berlin", "2026-10-25 00:30", "2026-10-25 02:30"},
        {"0-59/20 1 * * *", "America/New_York", "2026-11-01 05:40", "2026-11-02 06:00"},
        // Steps follow real time: the repeated hour's minutes fire again, in the order they come.
        {"*/30 * * * *", "Europe/Berlin", "2026-10-25 00:30", "2026-10-25 01:00"},
        {"*/30 * * * *", "Europe/Berlin", "2026-10-25 01:00", "2026-10-25 01:30"},
        {"*/30 * * * *", "Europe/Berlin", "2026-10-25 01:30", "2026-10-25 02:00"},
        {"*/5 * * * *", "Europe/Berlin", "2026-10-25 00:50", "2026-10-25 00:55"},
        {"*/20 1 * * *", "America/New_York", "2026-11-01 05:50", "2026-11-01 06:00"},
        {"*/20 1 * * *", "America/New_York", "2026-11-01 06:40", "2026-11-02 06:00"},
    };
    for (const Case& c : cases) expectNext(c);
}

TEST(CronRunTimes, NeverFiringAndFiringLists) {
    CronExpression never = *parseCronExpression("0 0 * * *");
    never.daysOfMonth.reset();  // what the parser refuses, handed over by hand
    never.anyDayOfWeek = true;
    const auto& utcZone = *platform::findTimeZone("Etc/UTC");
    EXPECT_FALSE(nextFiring(never, utcZone, utc("2026-12-14 10:00")));
    EXPECT_TRUE(nextFirings(never, utcZone, utc("2026-12-14 10:00"), 5).empty());

    auto quarter = nextFirings(*parseCronExpression("*/15 * * * *"), utcZone, utc("2026-12-14 23:40"), 3);
    ASSERT_EQ(quarter.size(), 3u);
    EXPECT_EQ(utcText(quarter[0]), "2026-12-14 23:45");
    EXPECT_EQ(utcText(quarter[2]), "2026-12-15 00:15");
}

TEST(CronRunTimes, NextRunAndScheduledTimeCountSkips) {
    platform::ManualClock clock(utc("2026-12-14 10:07") + std::chrono::seconds(12));
    auto next = NextCronRun("TZ=Etc/UTC 0 9 * * *", clock);
    ASSERT_TRUE(next);
    EXPECT_EQ(utcText(*next), "2026-12-15 09:00");
    for (std::int64_t skip : {0, -1}) EXPECT_EQ(*ScheduledTime("TZ=Etc/UTC 0 9 * * *", skip, clock), *next);
    EXPECT_EQ(*ScheduledTime("TZ=Etc/UTC 0 9 * * *", 3, clock) - *next, std::chrono::hours(72));
    EXPECT_EQ(*ScheduledTime("*/15 * * * *", 2, clock) - *NextCronRun("*/15 * * * *", clock), minutes(30));
    // Across Berlin's spring-forward night three daily firings are 71 hours apart, not 72.
    platform::ManualClock march(utc("2026-03-27 12:00"));
    EXPECT_EQ(
        *ScheduledTime("TZ=Europe/Berlin 0 9 * * *", 3, march) - *NextCronRun("TZ=Europe/Berlin 0 9 * * *", march),
        std::chrono::hours(71));

    for (const char* refused : {"@daily", "0 0 9 * * *", "TZ=Mars/Base 0 9 * * *"}) {
        auto failed = NextCronRun(refused, clock);
        ASSERT_FALSE(failed) << refused;
        EXPECT_FALSE(ScheduledTime(refused, 2, clock)) << refused;
    }
    EXPECT_FALSE(ScheduledTime("* * * * *", 1000000, clock));
}

// The walk over skipped firings ends where the times a WallTime holds end (2262 where it counts
// nanoseconds): later firings give no time, never one wrapped round to a date in the past.
TEST(CronRunTimes, ScheduledTimeBeyondTheLastTimeShownIsNone) {
    platform::ManualClock clock(utc("2026-12-14 10:07"));
    const auto last = std::chrono::floor<std::chrono::seconds>(WallTime::max());
    struct Skip {
        const char* expression;
        std::int64_t skip;
        const char* expected;  // UTC, or "none"
    };
    const Skip cases[] = {
        {"TZ=Etc/UTC 0 0 1 1 *", 200, "2227-01-01 00:00"}, {"TZ=Etc/UTC 0 0 1 1 *", 100000, "none"},
        {"TZ=Etc/UTC 0 0 1 * *", 100000, "none"},          {"TZ=Etc/UTC 0 0 29 2 *", 100000, "none"},
        {"TZ=Europe/Berlin 0 12 29 2 *", 100000, "none"},  {"0 0 1 1 *", 100000, "none"},
    };
    for (const auto& c : cases) {
        auto scheduled = ScheduledTime(c.expression, c.skip, clock);
        EXPECT_EQ(scheduled ? utcText(*scheduled) : "none", c.expected) << c.expression << " skip " << c.skip;
        if (scheduled) {
            EXPECT_GT(*scheduled, clock.wallNow()) << c.expression;
        }
    }
    // Up to the last one there is: yearly on the 1st of January, the last is the 236th to come
    // where the clock ends in 2262.
    if (last < date::sys_days(date::year(2263) / 1 / 1)) {
        EXPECT_EQ(utcText(*ScheduledTime("TZ=Etc/UTC 0 0 1 1 *", 235, clock)), "2262-01-01 00:00");
        EXPECT_FALSE(ScheduledTime("TZ=Etc/UTC 0 0 1 1 *", 236, clock));
        const auto utcZone = platform::findTimeZone("Etc/UTC");
        auto tail = nextFirings(*parseCronExpression("0 0 1 1 *"), *utcZone, utc("2259-06-01 00:00"), 10);
        ASSERT_EQ(tail.size(), 3u) << "2260, 2261 and 2262";
        EXPECT_EQ(utcText(tail.back()), "2262-01-01 00:00");
        EXPECT_FALSE(nextFiring(*parseCronExpression("0 0 1 1 *"), *utcZone, tail.back()));
    }
}

}  // namespace
}  // namespace vyrn::automation
