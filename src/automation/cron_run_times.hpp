// When a cron expression fires: the first matching minute after an instant, in the expression's
// zone (its TZ= prefix, else the machine's), and what the pages and the store show of it.
//
// Daylight-saving changes are handled as the system cron daemon does: an expression of fixed
// times of day (neither its minute nor its hour field begins with "*") fires a time that a
// spring-forward change skips once, at the change, and a time that a fall-back change repeats
// once, at the first occurrence. An expression whose minute or hour field begins with "*" follows
// real time: every matching wall-clock minute as it happens, none in a skipped hour and each again
// in a repeated one.
//
// Firing times are worked out in whole seconds, which no calendar date overflows, and handed out
// as WallTime only up to the last instant that type holds (in 2262 where it counts nanoseconds)
// and not beyond the year 9999: a firing later than that counts as none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "automation/cron_expression.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace date {
class time_zone;
}

namespace vyrn::automation {

using WallTime = platform::Clock::WallTime;

// The zone the expression's fields are read in.
const date::time_zone& zoneOf(const CronExpression& expression);

// The first firing strictly after `after`, on a whole minute; none when the expression matches
// no day within the next eight years (such as the 30th of February) or the firing lies beyond the
// last time a WallTime holds.
std::optional<WallTime> nextFiring(const CronExpression& expression, const date::time_zone& zone, WallTime after);

// The next `count` firings after `after`, fewer when the expression stops matching or they run
// past the last time a WallTime holds.
std::vector<WallTime> nextFirings(const CronExpression& expression, const date::time_zone& zone, WallTime after,
                                  std::size_t count);

// The first firing after the clock's present moment; the parser's error for a refused expression.
platform::Result<WallTime> NextCronRun(std::string_view cronExpr,
                                       const platform::Clock& clock = platform::systemClock());

// The firing at which a schedule with this expression acts while `skipCount` firings are still to
// be passed over: the (skipCount + 1)-th coming firing; skipCount of 0 or less gives NextCronRun.
// An error when that firing lies beyond the last time a WallTime holds: the walk stops there,
// however many firings are still to be counted, so a yearly expression with a skip count in the
// hundreds of thousands answers at once. Skip counts above 100,000 are refused outright.
platform::Result<WallTime> ScheduledTime(std::string_view cronExpr, std::int64_t skipCount,
                                         const platform::Clock& clock = platform::systemClock());

}  // namespace vyrn::automation
