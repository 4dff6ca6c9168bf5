#include "automation/cron_run_times.hpp"

#include <date/tz.h>

#include <algorithm>

#include "platform/time_zones.hpp"

namespace vyrn::automation {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Far enough for the 29th of February with a weekday filter, and a bound on the search for an
// expression that never matches.
constexpr int kSearchDays = 8 * 366;

// The latest firing handed out: the last whole second a WallTime holds, and no later than the
// end of the year 9999 (the texts show four-digit years, and the calendar types end at 32767).
constexpr date::sys_seconds kLastFiring =
    std::min(std::chrono::floor<seconds>(WallTime::max()),
             date::sys_seconds(date::sys_days(date::year(9999) / 12 / 31)) + hours(23) + minutes(59));

// Local times to instants, asking the zone data only near its transitions: away from them a local
// time has exactly one instant, at the offset of the period around it.
class LocalTimes {
public:
    explicit LocalTimes(const date::time_zone& zone) : zone_(zone) {}

    date::local_info at(date::local_seconds local) {
        if (period_) {
            auto instant = date::sys_seconds(local.time_since_epoch()) - period_->offset;
            // No zone moves its clocks by a day or more, so a local time a day clear of both ends
            // of the period cannot fall into a gap or an overlap.
            if (instant >= period_->begin + days(1) && instant < period_->end - days(1)) {
                return {date::local_info::unique, *period_, {}};
            }
        }
        date::local_info info = zone_.get_info(local);
        if (info.result == date::local_info::unique) period_ = info.first;
        return info;
    }

private:
    const date::time_zone& zone_;
    std::optional<date::sys_info> period_;
};

date::sys_seconds instantOf(date::local_seconds local, const date::sys_info& period) {
    return date::sys_seconds(local.time_since_epoch()) - period.offset;
}

// The earliest firing after `after` on one local day, if any. Local times run in order, and so do
// their instants except inside an overlap, where a later local time's first occurrence comes
// before an earlier one's second: the search therefore goes on until an unambiguous instant.
std::optional<date::sys_seconds> firstOnDay(const CronExpression& cron, date::local_days day, date::sys_seconds after,
                                            LocalTimes& times) {
    std::optional<date::sys_seconds> best;
    auto consider = [&](date::sys_seconds instant) {
        if (instant > after && (!best || instant < *best)) best = instant;
    };
    int lastMinute = 59;
    while (lastMinute > 0 && !cron.minutes.test(static_cast<std::size_t>(lastMinute))) --lastMinute;
    for (int hour = 0; hour < 24; ++hour) {
        if (!cron.hours.test(static_cast<std::size_t>(hour))) continue;
        // An hour whose last matching minute is past, and not repeated, has nothing ahead.
        const date::local_seconds last = day + hours(hour) + minutes(lastMinute);
        if (date::local_info info = times.at(last);
            info.result == date::local_info::unique && instantOf(last, info.first) <= after) {
            continue;
        }
        for (int minute = 0; minute < 60; ++minute) {
            if (!cron.minutes.test(static_cast<std::size_t>(minute))) continue;
            date::local_seconds local = day + hours(hour) + minutes(minute);
            date::local_info info = times.at(local);
            switch (info.result) {
                case date::local_info::unique:
                    if (instantOf(local, info.first) > after) {
                        consider(instantOf(local, info.first));
                        return best;
                    }
                    break;
                case date::local_info::nonexistent:
                    // Skipped by a spring-forward change: a fixed time of day fires at the change.
                    if (cron.fixedTimeOfDay && info.first.end > after) {
                        consider(info.first.end);
                        return best;
                    }
                    break;
                case date::local_info::ambiguous:
                    // Repeated by a fall-back change: a fixed time of day fires at its first
                    // occurrence only; anything else at both.
                    consider(instantOf(local, info.first));
                    if (!cron.fixedTimeOfDay) consider(instantOf(local, info.second));
                    break;
            }
        }
    }
    return best;
}

// The first firing strictly after `after`, in seconds; none when no day within the search
// matches or the firing is later than kLastFiring.
std::optional<date::sys_seconds> firingAfter(const CronExpression& expression, const date::time_zone& zone,
                                             date::sys_seconds after, LocalTimes& times) {
    if (after >= kLastFiring) return std::nullopt;
    // From the day before the local date of `after`: in an overlap around midnight, times of the
    // previous local day may still be ahead.
    const date::local_days first = std::chrono::floor<days>(zone.to_local(after)) - days(1);
    for (int offset = 0; offset <= kSearchDays; ++offset) {
        const date::local_days day = first + days(offset);
        const date::year_month_day ymd(day);
        const date::weekday weekday(day);
        if (!expression.matchesDay(static_cast<int>(static_cast<unsigned>(ymd.day())),
                                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                                   static_cast<int>(weekday.c_encoding()))) {
            continue;
        }
        if (auto found = firstOnDay(expression, day, after, times)) {
            if (*found > kLastFiring) return std::nullopt;
            return found;
        }
    }
    return std::nullopt;
}

// The firings after `after` one by one, each from the one before, with the zone lookups shared.
class FiringWalk {
public:
    FiringWalk(const CronExpression& expression, const date::time_zone& zone, WallTime after)
        : expression_(expression), zone_(zone), times_(zone), at_(std::chrono::floor<seconds>(after)) {}

    std::optional<WallTime> next() {
        auto found = firingAfter(expression_, zone_, at_, times_);
        if (!found) return std::nullopt;
        at_ = *found;
        return WallTime(*found);
    }

private:
    const CronExpression& expression_;
    const date::time_zone& zone_;
    LocalTimes times_;
    date::sys_seconds at_;
};

}  // namespace

const date::time_zone& zoneOf(const CronExpression& expression) {
    return expression.timeZone ? *expression.timeZone : platform::localTimeZone();
}

std::optional<WallTime> nextFiring(const CronExpression& expression, const date::time_zone& zone, WallTime after) {
    return FiringWalk(expression, zone, after).next();
}

std::vector<WallTime> nextFirings(const CronExpression& expression, const date::time_zone& zone, WallTime after,
                                  std::size_t count) {
    std::vector<WallTime> firings;
    FiringWalk walk(expression, zone, after);
    while (firings.size() < count) {
        auto next = walk.next();
        if (!next) break;
        firings.push_back(*next);
    }
    return firings;
}

platform::Result<WallTime> NextCronRun(std::string_view cronExpr, const platform::Clock& clock) {
    return ScheduledTime(cronExpr, 0, clock);
}

platform::Result<WallTime> ScheduledTime(std::string_view cronExpr, std::int64_t skipCount,
                                         const platform::Clock& clock) {
    auto cron = parseCronExpression(cronExpr);
    if (!cron) return cron.error();
    // Each skipped firing is one step of the walk; beyond this many there is no time worth showing.
    constexpr std::int64_t kMaxSkips = 100000;
    if (skipCount > kMaxSkips) return platform::Error("failed to find a run time: the skip count is too large");
    // The walk also ends where the firings pass the last time that can be shown, whatever is left
    // of the count: a yearly expression gets there within a few hundred steps.
    FiringWalk walk(*cron, zoneOf(*cron), clock.wallNow());
    std::optional<WallTime> firing;
    for (std::int64_t step = 0; step <= std::max<std::int64_t>(skipCount, 0); ++step) {
        firing = walk.next();
        if (!firing) {
            return platform::Error(
                "failed to find a run time: the expression stops firing before it, or it is later than can be shown");
        }
    }
    return *firing;
}

}  // namespace vyrn::automation
