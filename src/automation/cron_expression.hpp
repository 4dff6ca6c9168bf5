// The one cron syntax schedules accept: five fields (minute, hour, day of month, month, day of
// week), each "*" or "?", a value, a range a-b, a list, or any of these with a step /n; month and
// weekday names in any case; an optional "TZ=<zone> " or "CRON_TZ=<zone> " prefix. No seconds
// field and no "@" descriptors. A zone must be known to the zone data.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace date {
class time_zone;
}

namespace vyrn::automation {

struct CronExpression {
    std::bitset<60> minutes;
    std::bitset<24> hours;
    std::bitset<32> daysOfMonth;  // 1..31
    std::bitset<13> months;       // 1..12
    std::bitset<7> daysOfWeek;    // 0 = Sunday
    // "*" or "?" in a day field: that field then does not narrow the days. When both day fields
    // are restricted, a day matching either counts.
    bool anyDayOfMonth = false;
    bool anyDayOfWeek = false;
    // Neither the minute nor the hour field begins with "*" (or "?"): the expression names fixed
    // times of day, as the cron daemon counts them, so a daylight-saving change that skips or
    // repeats one fires it once (see the run times). "30 1,13", "0 2-4" and "0-59/10 3" are fixed;
    // "*/15 *" and "0 */2" follow real time.
    bool fixedTimeOfDay = false;
    std::string zone;                           // from the TZ=/CRON_TZ= prefix; empty for the local zone
    const date::time_zone* timeZone = nullptr;  // that zone, from the zone data; null for the local zone

    // Whether a calendar day matches both day fields as the rule above says.
    bool matchesDay(int dayOfMonth, int month, int dayOfWeek) const;

    bool operator==(const CronExpression&) const = default;
};

// The parsed expression, or an error whose text says what is wrong.
platform::Result<CronExpression> parseCronExpression(std::string_view text);

// Empty when the expression is accepted; else "Invalid cron string: " and the parser's error.
std::string validateCronString(std::string_view text);

}  // namespace vyrn::automation
