/*
 * Turns the text of a cron expression into sets of allowed values, one bit per value.
 * parseCronExpression takes off the zone prefix, cuts the rest into five fields and has parseField
 * fill each set through split, value and number. The first error ends the parsing and is handed
 * back as text. matchesDay later combines the day sets using the two flags that parsing recorded.
 */
#include "automation/cron_expression.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/text.hpp"
#include "platform/time_zones.hpp"

namespace vyrn::automation {

namespace {

using platform::Error;

// The bounds are inclusive. They limit the values a field accepts and are also what "*" expands
// to.
struct FieldRange {
    const char* name;
    int min;
    int max;
    const std::array<std::string_view, 13>* names;  // index = value; empty where none
};

constexpr std::array<std::string_view, 13> kMonthNames = {"",    "jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
// Only seven of the 13 entries are filled; value skips the empty rest, as it does the unused month
// 0.
constexpr std::array<std::string_view, 13> kDayNames = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

constexpr FieldRange kMinute{"minute", 0, 59, nullptr};
constexpr FieldRange kHour{"hour", 0, 23, nullptr};
constexpr FieldRange kDayOfMonth{"day of month", 1, 31, nullptr};
constexpr FieldRange kMonth{"month", 1, 12, &kMonthNames};
// Sunday is 0 only; a 7 is refused as out of range.
constexpr FieldRange kDayOfWeek{"day of week", 0, 6, &kDayNames};

// Returns at least one part and keeps empty ones: "1,,2" gives "1", "" and "2", and the empty part
// is then refused by number.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The whole text must be digits. The limit of four characters keeps values small, so adding a step
// to a value in parseField cannot overflow an int.
std::optional<int> number(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 4) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Names must match in full, so "Tue" gives 2 while "tuesday" goes on to number and fails there.
platform::Result<int> value(std::string_view text, const FieldRange& field) {
    if (field.names) {
        std::string name = platform::asciiLowered(text);
        for (std::size_t i = 0; i < field.names->size(); ++i) {
            if (!(*field.names)[i].empty() && (*field.names)[i] == name) return static_cast<int>(i);
        }
    }
    auto parsed = number(text);
    if (!parsed) return Error("failed to parse " + std::string(field.name) + " value: \"" + std::string(text) + "\"");
    if (*parsed < field.min || *parsed > field.max) {
        return Error(std::string(field.name) + " value " + std::to_string(*parsed) + " is outside " +
                     std::to_string(field.min) + "-" + std::to_string(field.max));
    }
    return *parsed;
}

// Whether a minute or hour field follows real time across daylight-saving changes: the cron
// daemon's rule is that it does when it begins with "*" ("?" means the same here).
bool followsRealTime(std::string_view field) { return field.starts_with('*') || field.starts_with('?'); }

// One field into its set of values; `any` is set when the field is exactly "*" or "?".
template <std::size_t N>
platform::Result<std::bitset<N>> parseField(std::string_view text, const FieldRange& field, bool* any = nullptr) {
    std::bitset<N> values;
    if (any) *any = text == "*" || text == "?";
    for (std::string_view item : split(text, ',')) {
        auto stepParts = split(item, '/');
        if (stepParts.size() > 2)
            return Error("too many slashes in " + std::string(field.name) + ": \"" + std::string(item) + "\"");
        int step = 1;
        if (stepParts.size() == 2) {
            auto parsedStep = number(stepParts[1]);
            if (!parsedStep || *parsedStep < 1) {
                return Error("step of " + std::string(field.name) + " must be a whole number of at least 1: \"" +
                             std::string(item) + "\"");
            }
            step = *parsedStep;
        }
        std::string_view range = stepParts[0];
        int low = field.min;
        int high = field.max;
        if (range != "*" && range != "?") {
            auto bounds = split(range, '-');
            if (bounds.size() > 2)
                return Error("too many hyphens in " + std::string(field.name) + ": \"" + std::string(item) + "\"");
            // An open range such as "5-" or "-5" leaves an empty bound, which value refuses.
            auto first = value(bounds[0], field);
            if (!first) return first.error();
            low = *first;
            if (bounds.size() == 2) {
                auto last = value(bounds[1], field);
                if (!last) return last.error();
                high = *last;
            } else {
                // "5/15" runs from 5 to the end of the range, in steps.
                high = stepParts.size() == 2 ? field.max : low;
            }
            // Ranges do not wrap round: "fri-mon" is 5 to 1 and is refused.
            if (low > high) {
                return Error("beginning of " + std::string(field.name) + " range (" + std::to_string(low) +
                             ") beyond end of range (" + std::to_string(high) + ")");
            }
        }
        // Steps count from the low end, not from zero: "10-30/7" sets 10, 17 and 24. The items of
        // a list add to the same set. The set needs more bits than the field's maximum, hence 32
        // for days up to 31.
        for (int v = low; v <= high; v += step) values.set(static_cast<std::size_t>(v));
    }
    return values;
}

// Days of month no chosen month has ("0 0 30 2 *"), when the weekday does not widen the days: such
// an expression would be stored and never fire. Empty when some day matches.
std::string neverFiresOn(const CronExpression& cron) {
    if (cron.anyDayOfMonth || !cron.anyDayOfWeek) return {};
    // February counts 29 days, so "0 0 29 2 *" is accepted and fires in leap years only.
    constexpr std::array<int, 13> kLongestMonth = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        if (!cron.months.test(static_cast<std::size_t>(month))) continue;
        for (int day = 1; day <= kLongestMonth[static_cast<std::size_t>(month)]; ++day) {
            if (cron.daysOfMonth.test(static_cast<std::size_t>(day))) return {};
        }
    }
    return "no chosen month has the chosen day of month, so the expression never fires";
}

}  // namespace

// The month must match in either case. Arguments count as the sets do: days and months from 1,
// weekdays from 0 for Sunday.
bool CronExpression::matchesDay(int dayOfMonth, int month, int dayOfWeek) const {
    if (!months.test(static_cast<std::size_t>(month))) return false;
    const bool dom = daysOfMonth.test(static_cast<std::size_t>(dayOfMonth));
    const bool dow = daysOfWeek.test(static_cast<std::size_t>(dayOfWeek));
    // An unrestricted field has all its bits set, so the "and" leaves the decision to the other
    // one: "0 0 * * 1" matches Mondays only. With "0 0 13 * 5" both are restricted, and each 13th
    // and each Friday match.
    if (anyDayOfMonth || anyDayOfWeek) return dom && dow;
    return dom || dow;
}

platform::Result<CronExpression> parseCronExpression(std::string_view text) {
    CronExpression cron;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    std::string_view rest = trim(text);
    if (rest.empty()) return Error("the expression is empty");
    for (std::string_view prefix : {std::string_view("TZ="), std::string_view("CRON_TZ=")}) {
        if (!rest.starts_with(prefix)) continue;
        auto space = rest.find_first_of(" \t");
        if (space == std::string_view::npos)
            return Error("provided bad location " + std::string(rest.substr(prefix.size())) +
                         ": no expression after it");
        // For "TZ=UTC 0 6 * * *" the zone is "UTC" and "0 6 * * *" is left to parse.
        cron.zone = std::string(rest.substr(prefix.size(), space - prefix.size()));
        if (cron.zone.empty()) return Error("provided bad location: the zone name is empty");
        cron.timeZone = platform::findTimeZone(cron.zone);
        if (!cron.timeZone) return Error("unknown time zone \"" + cron.zone + "\"");
        rest = trim(rest.substr(space));
        // One prefix at most is taken; a second would be counted as a field.
        break;
    }
    if (rest.starts_with('@')) return Error("descriptors such as \"" + std::string(rest) + "\" are not accepted");
    std::vector<std::string_view> fields;
    // The rest is trimmed after each field, so runs of spaces or tabs separate fields once and no
    // field is empty.
    while (!rest.empty()) {
        auto end = rest.find_first_of(" \t");
        fields.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : trim(rest.substr(end));
    }
    if (fields.size() != 5) {
        return Error("expected exactly 5 fields, found " + std::to_string(fields.size()) + ": " + std::string(text));
    }
    // Fields are parsed from left to right, so with several mistakes the leftmost field's error is
    // the one reported.
    auto minutes = parseField<60>(fields[0], kMinute);
    if (!minutes) return minutes.error();
    auto hours = parseField<24>(fields[1], kHour);
    if (!hours) return hours.error();
    auto days = parseField<32>(fields[2], kDayOfMonth, &cron.anyDayOfMonth);
    if (!days) return days.error();
    auto months = parseField<13>(fields[3], kMonth);
    if (!months) return months.error();
    auto weekdays = parseField<7>(fields[4], kDayOfWeek, &cron.anyDayOfWeek);
    if (!weekdays) return weekdays.error();
    cron.minutes = *minutes;
    cron.hours = *hours;
    cron.daysOfMonth = *days;
    cron.months = *months;
    cron.daysOfWeek = *weekdays;
    cron.fixedTimeOfDay = !followsRealTime(fields[0]) && !followsRealTime(fields[1]);
    // This check reads the day and month sets and both flags, so it has to follow the assignments
    // above.
    if (std::string never = neverFiresOn(cron); !never.empty()) return Error(never);
    return cron;
}

std::string validateCronString(std::string_view text) {
    auto parsed = parseCronExpression(text);
    return parsed ? std::string() : "Invalid cron string: " + parsed.error().text();
}

}  // namespace vyrn::automation
