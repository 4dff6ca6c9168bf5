// Cron expressions and their run times. The input is the expression, optionally followed by a
// line with the instant (Unix seconds) to search from. An accepted expression's next firing is
// after that instant, on a whole minute, matches the expression (or is the change that skipped a
// fixed time of day), and no matching minute before it was passed over.
#include <date/tz.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "automation/cron_expression.hpp"
#include "automation/cron_run_times.hpp"
#include "fuzz_checks.hpp"

using namespace vyrn;

namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using SysSeconds = date::sys_seconds;

constexpr std::int64_t kDefaultAfter = 1700000000;  // November 2023
constexpr std::int64_t kLatestAfter = 4102444800;   // 2100
// The minutes walked before a firing to look for one passed over; enough to cross a
// daylight-saving change near the starting instant.
constexpr int kWalkedMinutes = 150;

std::int64_t afterFrom(std::string_view line) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || line.empty()) return kDefaultAfter;
    return std::clamp<std::int64_t>(value, 0, kLatestAfter);
}

// Whether the wall-clock time of an instant matches the expression's minute, hour and day.
bool matchesLocal(const automation::CronExpression& cron, date::local_seconds local) {
    const auto day = std::chrono::floor<date::days>(local);
    const date::hh_mm_ss<seconds> time(local - day);
    const date::year_month_day ymd(day);
    return cron.minutes.test(static_cast<std::size_t>(time.minutes().count())) &&
           cron.hours.test(static_cast<std::size_t>(time.hours().count())) &&
           cron.matchesDay(static_cast<int>(static_cast<unsigned>(ymd.day())),
                           static_cast<int>(static_cast<unsigned>(ymd.month())),
                           static_cast<int>(date::weekday(day).c_encoding()));
}

// A fixed time of day fires once on a day that repeats it: at the first of its two instants.
bool isRepeatedSecondInstant(const automation::CronExpression& cron, const date::time_zone& zone, SysSeconds instant,
                             date::local_seconds local) {
    if (!cron.fixedTimeOfDay) return false;
    const date::local_info info = zone.get_info(local);
    return info.result == date::local_info::ambiguous &&
           instant == SysSeconds(local.time_since_epoch()) - info.second.offset;
}

void checkFiring(const automation::CronExpression& cron, const date::time_zone& zone, SysSeconds after,
                 SysSeconds firing, std::string_view text) {
    fuzz::check(firing > after, "the firing is after the instant", text);
    fuzz::check(firing.time_since_epoch() % minutes(1) == seconds(0), "the firing is on a whole minute", text);
    fuzz::check(firing - after <= date::days(8 * 366 + 2), "the firing is within the search", text);
    const date::sys_info period = zone.get_info(firing);
    const date::local_seconds local = zone.to_local(firing);
    if (!matchesLocal(cron, local)) {
        fuzz::check(cron.fixedTimeOfDay && firing == period.begin,
                    "a firing matches the expression or is the change that skipped it", text);
    }
    // Walk back over the minutes before it: none may match (a repeated fixed time's second
    // instant excepted).
    SysSeconds from = std::chrono::floor<minutes>(after) + minutes(1);
    if (firing - from > minutes(kWalkedMinutes)) from = firing - minutes(kWalkedMinutes);
    for (SysSeconds instant = from; instant < firing; instant += minutes(1)) {
        if (instant <= after) continue;
        const date::local_seconds wall = zone.to_local(instant);
        if (matchesLocal(cron, wall) && !isRepeatedSecondInstant(cron, zone, instant, wall))
            fuzz::fail("a matching minute before the firing was passed over", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    // Expressions without a TZ= prefix run in the machine's zone: one with daylight saving.
    setenv("TZ", "Europe/Berlin", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::inputText(data, size);
    const auto newline = input.find('\n');
    const std::string_view text = input.substr(0, newline);
    const std::int64_t afterSeconds =
        afterFrom(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

    auto cron = automation::parseCronExpression(text);
    const std::string verdict = automation::validateCronString(text);
    fuzz::check(cron.ok() == verdict.empty(), "validation agrees with parsing", text);
    if (!cron) return 0;
    fuzz::check(cron->zone.empty() == (cron->timeZone == nullptr), "a zone name comes with its zone", text);

    const date::time_zone& zone = automation::zoneOf(*cron);
    const automation::WallTime after{seconds(afterSeconds)};
    const auto firings = automation::nextFirings(*cron, zone, after, 3);
    SysSeconds previous{seconds(afterSeconds)};
    for (const auto& firing : firings) {
        checkFiring(*cron, zone, previous, std::chrono::floor<seconds>(firing), text);
        previous = std::chrono::floor<seconds>(firing);
    }
    return 0;
}
