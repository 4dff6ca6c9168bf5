/*
 * Checks how a cron text turns into sets of allowed values, and what is said when it is refused.
 * Accepted texts go through parseCronExpression, whose result holds one bitset per field, the zone
 * and a fixed-time flag; the helpers turn bitsets into comma lists so that a mismatch prints
 * readably. matchesDay is then asked about single days, and validateCronString is held to an empty
 * string for acceptance and a prefixed reason for refusal.
 */
#include "automation/cron_expression.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::automation {
namespace {

// Writes the positions of the set bits in ascending order, so bits 0 and 15 give "0,15" and an
// empty set gives "". N is deduced, which lets one helper serve fields of different sizes.
template <std::size_t N>
std::string setBits(const std::bitset<N>& bits) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (bits.test(i)) out += (out.empty() ? "" : ",") + std::to_string(i);
    }
    return out;
}

// "min,...,max".
std::string every(int min, int max) {
    std::string out;
    for (int i = min; i <= max; ++i) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

TEST(CronExpression, FieldsValuesRangesListsStepsAndNames) {
    struct Case {
        std::string text;
        std::string minutes;
        std::string hours;
        std::string days;
        std::string months;
        std::string weekdays;
        bool fixedTime;
    };
    // A bit's position is the value itself, so days and months start at 1 and a stray bit 0 would
    // fail the comparison.
    const std::string anyHour = every(0, 23), anyDay = every(1, 31), anyMonth = every(1, 12), anyWeekday = every(0, 6);
    // A start with a step runs to the end of the field: 5/20 in the minutes gives 5, 25 and 45. A
    // range with a step stops at its end, so 0-10/5 gives 0, 5 and 10.
    const Case cases[] = {
        {"0 9 * * *", "0", "9", anyDay, anyMonth, anyWeekday, true},
        {"*/15 * * * *", "0,15,30,45", anyHour, anyDay, anyMonth, anyWeekday, false},
        {"5/20 1-3 1,15 JAN-mar mon-FRI", "5,25,45", "1,2,3", "1,15", "1,2,3", "1,2,3,4,5", true},
        {"0-10/5 22 */10 dec sun", "0,5,10", "22", "1,11,21,31", "12", "0", true},
        {"59 23 31 12 6", "59", "23", "31", "12", "6", true},
        {"  TZ=Europe/Berlin   30 7 ? * 0  ", "30", "7", anyDay, anyMonth, "0", true},
        {"CRON_TZ=America/New_York 0 0 1 * *", "0", "0", "1", anyMonth, anyWeekday, true},
        // Fixed times of day unless the minute or the hour field begins with "*", as the cron
        // daemon counts them: lists and ranges of hours are fixed times too.
        {"30 1,13 * * *", "30", "1,13", anyDay, anyMonth, anyWeekday, true},
        {"0 2-4 * * *", "0", "2,3,4", anyDay, anyMonth, anyWeekday, true},
        {"0,30 8 * * *", "0,30", "8", anyDay, anyMonth, anyWeekday, true},
        {"* 2 * * *", every(0, 59), "2", anyDay, anyMonth, anyWeekday, false},
        {"*/30 2 * * *", "0,30", "2", anyDay, anyMonth, anyWeekday, false},
        {"0 */12 * * *", "0", "0,12", anyDay, anyMonth, anyWeekday, false},
        {"15 ? * * *", "15", anyHour, anyDay, anyMonth, anyWeekday, false},
    };
    for (const auto& c : cases) {
        auto cron = parseCronExpression(c.text);
        // Leaves the test at the first refused text, because the lines below dereference the
        // result.
        ASSERT_TRUE(cron.ok()) << c.text;
        EXPECT_EQ(setBits(cron->minutes), c.minutes) << c.text;
        EXPECT_EQ(setBits(cron->hours), c.hours) << c.text;
        EXPECT_EQ(setBits(cron->daysOfMonth), c.days) << c.text;
        EXPECT_EQ(setBits(cron->months), c.months) << c.text;
        EXPECT_EQ(setBits(cron->daysOfWeek), c.weekdays) << c.text;
        EXPECT_EQ(cron->fixedTimeOfDay, c.fixedTime) << c.text;
    }
    EXPECT_EQ(parseCronExpression("TZ=Europe/Berlin 30 7 * * *")->zone, "Europe/Berlin");
    EXPECT_EQ(parseCronExpression("30 7 * * *")->zone, "");
}

TEST(CronExpression, DayFieldsNarrowTogetherOrEitherWhenBothAreRestricted) {
    // The first of the month or any Monday.
    auto either = parseCronExpression("0 9 1 * MON");
    ASSERT_TRUE(either.ok());
    // The arguments are day, month and weekday: the 1st of May passes on its date although weekday
    // 3 is not Monday, and the 12th passes on its weekday alone.
    EXPECT_TRUE(either->matchesDay(1, 5, 3));
    EXPECT_TRUE(either->matchesDay(12, 5, 1));
    EXPECT_FALSE(either->matchesDay(12, 5, 2));
    // One of them "*" or "?": both must match.
    auto both = parseCronExpression("0 9 ? * mon");
    ASSERT_TRUE(both.ok());
    EXPECT_FALSE(both->matchesDay(1, 5, 3));
    EXPECT_TRUE(both->matchesDay(12, 5, 1));
    auto month = parseCronExpression("0 9 * FEB *");
    // The month narrows by itself: day and weekday are both open here, yet May fails because only
    // month 2 is set.
    EXPECT_FALSE(month->matchesDay(12, 5, 1));
    EXPECT_TRUE(month->matchesDay(12, 2, 1));
}

TEST(CronExpression, RefusedExpressionsSayWhy) {
    const char* refused[] = {
        "@daily",
        "@every 1h",
        "0 0 9 * * *",
        "0 9 * *",
        "",
        "   ",
        "60 * * * *",
        "* 24 * * *",
        "* * 0 * *",
        "* * * 13 *",
        "* * * * 7",
        "* * * * FUNDAY",
        "*/0 * * * *",
        "5-1 * * * *",
        "1-2-3 * * * *",
        "1/2/3 * * * *",
        "a * * * *",
        "TZ=Europe/Berlin",
        "TZ= 0 9 * * *",
        "TZ=Europe/Berlin @daily",
        "-1 * * * *",
        "TZ=Mars/Base 0 9 * * *",
        "0 0 30 2 *",
        "0 0 31 4,6,9,11 *",
    };
    for (const char* text : refused) {
        std::string message = validateCronString(text);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the empty string of an accepted text yields npos and fails.
        EXPECT_EQ(message.rfind("Invalid cron string: ", 0), 0u) << "accepted: \"" << text << "\"";
        // Longer than the bare prefix means that some reason follows it.
        EXPECT_GT(message.size(), std::string("Invalid cron string: ").size()) << text;
    }
    EXPECT_EQ(validateCronString("0 9 * * mon"), "");
    EXPECT_EQ(validateCronString("TZ=Mars/Base 0 9 * * *"), "Invalid cron string: unknown time zone \"Mars/Base\"");
    // A weekday widens the days, and the 29th of February comes round in leap years.
    for (const char* text : {"0 0 30 2 MON", "0 0 29 2 *", "0 0 31 1-12 *"}) EXPECT_EQ(validateCronString(text), "");
}

}  // namespace
}  // namespace vyrn::automation
