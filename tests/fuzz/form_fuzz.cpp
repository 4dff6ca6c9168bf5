// Form bodies and query strings: the pair list, the first-value map and the query of a request
// target agree, a decoded form encoded again decodes to the same pairs, and the pages' form
// readers (rule groups, timers, schedules, status, logging) take any decoded form.
#include <string>

#include "db/settings_keys.hpp"
#include "fuzz_checks.hpp"
#include "handlers/form.hpp"
#include "handlers/profile_model.hpp"
#include "handlers/schedule_model.hpp"
#include "handlers/status_model.hpp"
#include "handlers/timer_model.hpp"

namespace {

using namespace vyrn;

// Percent-encodes all but the unreserved characters; a space becomes '+'.
std::string encodeComponent(std::string_view text) {
    // Uppercase digits, indexed by one half of a byte, 0 to 15.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and the
        // shift below would then index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else if (c == ' ') {
            // A literal '+' is not in the unreserved set and becomes "%2B", so it can't be
            // mistaken for an encoded space when decoded.
            out += '+';
        } else {
            out += '%';
            // High half first, then the low one: '&' is 0x26 and gives "%26", so a separator
            // inside a name or value can't split the pair.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Both arguments must come from the same decoded body. The group, timer and schedule readers get
// the pair list, which keeps repeated names; the status and logging readers get the first-value
// map.
void readPageForms(const handlers::FormPairs& pairs, const std::map<std::string, std::string>& form) {
    // The rule table knows the braced IDs.
    handlers::ProfileForm profile = handlers::readProfileForm(pairs, [](std::string_view id) {
        records::EventRulesJson rule;
        // Any other ID gets a default-constructed rule, so a fuzzed form exercises both answers of
        // the lookup.
        if (id.starts_with('{')) {
            rule.ID = std::string(id);
            rule.Comment = "rule " + rule.ID;
        }
        return rule;
    });
    fuzz::check(profile.Enable == 0 || profile.Enable == 1, "a group is enabled or not");

    handlers::TimerForm timer = handlers::readTimerForm(pairs);
    // The range is demanded of each field by itself, whatever text the form gave for it.
    for (std::int64_t units : {timer.Timer.Hr, timer.Timer.Min, timer.Timer.Sec})
        fuzz::check(units >= 0 && units <= 999999999, "a duration field is 0 to 999999999");
    fuzz::check(!timer.Timer.TimerId.empty(), "a timer always has a name");
    (void)handlers::durationText(timer.Timer);

    handlers::ScheduleForm schedule = handlers::readScheduleForm(pairs, {"Evening"});
    (void)handlers::firstScheduleFormError(schedule.Schedule);

    // The same form is read under all three access levels, because the level decides which
    // settings may come out of it.
    for (auto access :
         {handlers::StatusAccess::Everything, handlers::StatusAccess::Connection, handlers::StatusAccess::Nothing}) {
        handlers::StatusForm status = handlers::readStatusForm(form, access, "admin");
        if (access == handlers::StatusAccess::Nothing)
            fuzz::check(status.Settings.empty() && status.Actions.empty(), "a visitor changes nothing");
        for (const auto& [key, value] : status.Settings) {
            if (access == handlers::StatusAccess::Connection)
                fuzz::check(key == db::keys::kNxPort || key == db::keys::kPassword || key == db::keys::kUsername,
                            "a fresh installation's form sets only the connection", key);
            if (key == db::keys::kPort) {
                // This must come before std::stoi, which throws on empty or non-numeric text and
                // on overflow. Five digits are at most 99999, which fits; "70000" passes here and
                // fails the range check below.
                bool digits =
                    !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
                fuzz::check(digits && std::stoi(value) >= 1 && std::stoi(value) <= 65535,
                            "a stored program port is 1 to 65535", value);
            }
        }
    }
    handlers::LoggingForm logging = handlers::readLoggingForm(form);
    // An absent value is accepted; a value that is present but zero or negative fails.
    if (logging.MaxRecentActions) fuzz::check(*logging.MaxRecentActions > 0, "a capacity is above 0");
}

}  // namespace

// libFuzzer calls this once before the first input, so the log sink is in place for every record
// the readers write.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::inputText(data, size);
    auto pairs = handlers::parseFormPairs(body);
    auto form = handlers::parseForm(body);
    // The code below dereferences form after testing only pairs, which is sound because this check
    // ends the run when the two disagree.
    fuzz::check(pairs.ok() == form.ok(), "parseForm fails exactly when parseFormPairs fails", body);

    // The query of a target is the form up to a '#'.
    auto query = handlers::parseQuery("/api/v1/?" + std::string(body));
    // Without a '#', find gives npos and the whole body is taken. For "a=1#b=2" the expected query
    // is the form "a=1". It is parsed separately because text after the '#' may decide whether the
    // whole body decodes.
    auto beforeHash = handlers::parseForm(body.substr(0, body.find('#')));
    fuzz::check(query.ok() == beforeHash.ok(), "parseQuery decodes the text up to '#'", body);
    if (query) fuzz::check(*query == *beforeHash, "parseQuery gives the form up to '#'", body);
    // Cutting at the first '?' leaves a target that has none: "a=1?b=2" becomes "a=1", which must
    // decode to an empty map and not to an error.
    auto noQuery = handlers::parseQuery(body.substr(0, body.find('?')));
    fuzz::check(noQuery && noQuery->empty(), "a target without '?' has an empty query", body);

    // A body that doesn't decode has no pairs to compare, so the run of this input ends here.
    if (!pairs) return 0;
    for (const auto& [name, value] : *pairs) {
        fuzz::check(form->contains(name), "every name is in the map", name);
        (void)handlers::firstValue(*form, name);
    }
    for (auto it = pairs->rbegin(); it != pairs->rend(); ++it) {
        // Walking backwards, the last assignment seen is the first pair of that name.
        if (handlers::firstValue(*form, it->first) != it->second) {
            bool earlier = false;
            // On a reverse iterator, it + 1 moves towards the start of the list. For "a=1&a=2" the
            // pair a=2 differs from the map's 1, and this search finds a=1 before it. A differing
            // pair with no earlier namesake means the map lost the first value.
            for (auto before = it + 1; before != pairs->rend(); ++before) earlier |= before->first == it->first;
            fuzz::check(earlier, "the map keeps the first value of a name", it->first);
        }
    }

    readPageForms(*pairs, *form);

    std::string encoded;
    for (const auto& [name, value] : *pairs) {
        // After the first pair the text holds at least "=", so testing for empty also works for
        // empty names and values: two such pairs give "=&=".
        if (!encoded.empty()) encoded += '&';
        encoded += encodeComponent(name) + "=" + encodeComponent(value);
    }
    auto again = handlers::parseFormPairs(encoded);
    // This has to precede the dereference below. An empty pair list encodes to an empty text,
    // which must decode to no pairs again.
    fuzz::check(again.ok(), "an encoded form decodes", encoded);
    fuzz::check(*again == *pairs, "an encoded form decodes to the same pairs", encoded);
    return 0;
}
