/*
 * Checks the logic behind the timer pages on values built in the tests: which page a target asks
 * for, how posted fields become a timer or an error message, how stored flags are merged into the
 * rule groups on offer, and how the queue decides what is running. Rule groups are compared as
 * short texts, so a single expectation covers names, flags and order. Several tests lean on the
 * order of repeated fields, where the first value counts.
 */
#include "handlers/timer_model.hpp"

#include <gtest/gtest.h>

namespace vyrn::handlers {
namespace {

// Builds a group whose ID and RuleGroup are the same name, the form summary expects. The flags are
// off unless given, so an offered group needs only its name.
db::TimerRuleGroup group(std::string name, bool start = false, bool stop = false) {
    db::TimerRuleGroup g;
    // The copy has to come before the move in the next statement; the other way round, ID would be
    // taken from a moved-from string.
    g.ID = name;
    g.RuleGroup = std::move(name);
    g.Start = start;
    g.Stop = stop;
    return g;
}

// "name:S/E" per group, S and E the start and stop flags as 1 or 0.
std::vector<std::string> summary(const std::vector<db::TimerRuleGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) {
        // The text built below shows RuleGroup only, so a wrong ID would pass unnoticed without
        // this check. It is not fatal, which a function returning a value requires of a gtest
        // check.
        EXPECT_EQ(g.ID, g.RuleGroup) << "both fields carry the group's name";
        out.push_back(g.RuleGroup + ":" + (g.Start ? "1" : "0") + "/" + (g.Stop ? "1" : "0"));
    }
    return out;
}

// New is tested before edit, whatever their order in the query, so ?edit&new opens the new form.
// With none of the known keys the answer is the list. An empty id still selects Delete: the value
// is not judged at this point.
TEST(TimersGetDispatch, ByQueryKeysInOrder) {
    struct Case {
        const char* target;
        TimersGet page;
    };
    const Case cases[] = {
        {"/timers.html", TimersGet::List},
        {"/timers.html?new", TimersGet::New},
        {"/timers.html?new&error=Timer%20name%20cannot%20contain%20spaces", TimersGet::New},
        {"/timers.html?edit&name=Night", TimersGet::Edit},
        {"/timers.html?edit&name=Night&error=bad", TimersGet::Edit},
        {"/timers.html?edit&new", TimersGet::New},
        {"/timers.html?delete&id=Night", TimersGet::Delete},
        {"/timers.html?delete&id=", TimersGet::Delete},
        // Names that contain the words are names, not requests.
        {"/timers.html?edit&name=renewal", TimersGet::Edit},
        {"/timers.html?edit&name=delete_me", TimersGet::Edit},
        {"/timers.html?delete&id=renewal", TimersGet::Delete},
        {"/timers.html?delete&id=edited", TimersGet::Delete},
        {"/timers.html?name=undelete", TimersGet::List},
        // An undecodable query is tested as text, so the edit form can answer it with 400.
        {"/timers.html?edit&name=%zz", TimersGet::Edit},
        {"/timers.html?delete&id=%zz", TimersGet::Delete},
    };
    for (const auto& c : cases) EXPECT_EQ(selectTimersGet(c.target), c.page) << c.target;
}

TEST(ReadTimerForm, CollectsGroupsOnceWithBothFlagsAndTakesFirstValues) {
    // The pairs keep the posted order and the repeats, and both matter: Lights is posted as start,
    // stop and start again, and timer_name and hr come twice with different values.
    const FormPairs fields = {{"timer_name", "Night"},
                              {"timer_start", "Lights"},
                              {"timer_stop", "Doors"},
                              {"timer_stop", "Lights"},
                              {"timer_name_old", "Day"},
                              {"timer_name", "ignored"},
                              {"hr", "1"},
                              {"min", "30"},
                              {"sec", "5"},
                              {"hr", "7"},
                              {"retrigger", ""},
                              {"timer_start", "Lights"},
                              {"unknown", "x"}};
    TimerForm form = readTimerForm(fields);
    EXPECT_TRUE(form.Error.empty()) << form.Error;
    EXPECT_EQ(form.OldName, "Day");
    EXPECT_EQ(form.Timer.TimerId, "Night");
    EXPECT_EQ(form.Timer.Hr, 1);
    EXPECT_EQ(form.Timer.Min, 30);
    EXPECT_EQ(form.Timer.Sec, 5);
    // 1 * 3600 + 30 * 60 + 5 = 5405. Had the second hr, 7, counted, the sum would be 27005.
    EXPECT_EQ(form.Timer.durationSeconds(), 5405);
    EXPECT_TRUE(form.Timer.Retrigger) << "present, whatever its value";
    EXPECT_FALSE(form.Timer.IsRunning);
    // Groups stand in the order of their first mention under either field. Lights enters by its
    // start, Doors by its stop, then the stop of Lights sets a flag on the entry already there,
    // and the repeated start adds nothing.
    EXPECT_EQ(summary(form.Timer.RulesGroups), (std::vector<std::string>{"Lights:1/1", "Doors:0/1"}));
}

TEST(ReadTimerForm, DefaultsOfAnAlmostEmptyForm) {
    struct Case {
        const char* name;
        FormPairs fields;
        std::string timerId;
        bool retrigger;
    };
    // The first value is chosen before the default is applied: an empty timer_name followed by
    // "late" gives New_Timer, not late. A missing retrigger reads as off.
    const Case cases[] = {
        {"nothing posted", {}, "New_Timer", false},
        {"an empty name", {{"timer_name", ""}, {"timer_name", "late"}, {"retrigger", "on"}}, "New_Timer", true},
        {"a name only", {{"timer_name", "Porch"}}, "Porch", false},
    };
    for (const auto& c : cases) {
        TimerForm form = readTimerForm(c.fields);
        EXPECT_EQ(form.Timer.TimerId, c.timerId) << c.name;
        EXPECT_EQ(form.Timer.Retrigger, c.retrigger) << c.name;
        EXPECT_TRUE(form.OldName.empty()) << c.name;
        EXPECT_TRUE(form.Error.empty()) << c.name;
        EXPECT_EQ(form.Timer.durationSeconds(), 0) << c.name;
        EXPECT_TRUE(form.Timer.RulesGroups.empty()) << c.name;
    }
}

TEST(ParseDurationPart, WholeNumbersOnlyAndNotTooLong) {
    struct Case {
        const char* text;
        // Refused text is expected to leave 0 here, so the value alone cannot tell a refusal from
        // an entered zero; the error text does that.
        std::int64_t value;  // when accepted
        bool accepted;
    };
    // The limit is on the number of digits, nine at most, leading zeros included: 007 is 7, but
    // 0000000001 has ten digits and is refused although it stands for 1. Signs, spaces and digits
    // outside ASCII, like the last case, are refused too, and an empty text counts as 0.
    const Case cases[] = {
        {"", 0, true},
        {"0", 0, true},
        {"30", 30, true},
        {"007", 7, true},
        {"999999999", 999999999, true},
        {"1000000000", 0, false},
        {"0000000001", 0, false},
        {"-1", 0, false},
        {"-0", 0, false},
        {"+1", 0, false},
        {"1.5", 0, false},
        {"1.0", 0, false},
        {"1e3", 0, false},
        {"abc", 0, false},
        {" 1", 0, false},
        {"1 ", 0, false},
        {"١", 0, false},
    };
    for (const auto& c : cases) {
        DurationPart part = parseDurationPart(c.text, "Minutes");
        // The quotes in the message make an empty text and the cases with a space before or after
        // the digit readable.
        EXPECT_EQ(part.error.empty(), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(part.value, c.value) << '"' << c.text << '"';
        if (!c.accepted) {
            EXPECT_EQ(part.error, "Minutes must be a whole number from 0 to 999999999");
        }
    }
}

// The message names the first refused field in the order of the form, whatever the posted order.
TEST(ReadTimerForm, ReportsTheFirstRefusedDurationField) {
    struct Case {
        FormPairs fields;
        std::string error;
    };
    // The order of the form is hours, minutes, seconds. In the first case seconds and minutes are
    // both bad and seconds were posted first, yet the message names minutes. A bad first value is
    // not made good by a later valid one, as the last case shows.
    const Case cases[] = {
        {{{"sec", "x"}, {"min", "-2"}, {"hr", "1"}}, "Minutes must be a whole number from 0 to 999999999"},
        {{{"sec", "1.5"}, {"hr", "-1"}}, "Hours must be a whole number from 0 to 999999999"},
        {{{"sec", "12345678901"}}, "Seconds must be a whole number from 0 to 999999999"},
        // Only the first value counts, as for every single-valued field.
        {{{"hr", "1"}, {"hr", "bad"}}, ""},
        {{{"hr", "bad"}, {"hr", "1"}}, "Hours must be a whole number from 0 to 999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(readTimerForm(c.fields).Error, c.error) << c.error;
}

TEST(TimerForms, NewPlaceholderOffersEveryGroupWithItsFlagsOff) {
    // Doors goes in with both flags on and must come out with both off: a new timer takes over the
    // names and their order, not the flags.
    db::Timer timer = newTimerPlaceholder({group("Doors", true, true), group("Lights")});
    EXPECT_EQ(timer.TimerId, "New_Timer");
    EXPECT_EQ(timer.durationSeconds(), 0);
    // On by default in the placeholder, unlike in readTimerForm, where a form posted without the
    // field means off.
    EXPECT_TRUE(timer.Retrigger);
    EXPECT_FALSE(timer.IsRunning);
    EXPECT_EQ(summary(timer.RulesGroups), (std::vector<std::string>{"Doors:0/0", "Lights:0/0"}));
}

// The offered list decides which groups appear and in what order; the stored list supplies nothing
// but flags. Stored flags on Lights and Alarm therefore come out under Alarm first, with Doors
// between them at 0/0.
TEST(TimerForms, EditFormGroupsAreTheOfferedOnesWithTheStoredFlags) {
    const std::vector<db::TimerRuleGroup> offered = {group("Alarm"), group("Doors"), group("Lights")};
    struct Case {
        const char* name;
        std::vector<db::TimerRuleGroup> stored;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no stored groups", {}, {"Alarm:0/0", "Doors:0/0", "Lights:0/0"}},
        {"flags follow the name, the order is the offered one",
         {group("Lights", true, false), group("Alarm", false, true)},
         {"Alarm:0/1", "Doors:0/0", "Lights:1/0"}},
        {"groups no longer offered do not appear",
         {group("Gone", true, true), group("Doors", true, true)},
         {"Alarm:0/0", "Doors:1/1", "Lights:0/0"}},
        {"names compare exactly", {group("doors", true, true)}, {"Alarm:0/0", "Doors:0/0", "Lights:0/0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(mergeTimerGroups(c.stored, offered)), c.expected) << c.name;
    // With nothing on offer the result is empty, even though a stored group has both flags set.
    EXPECT_TRUE(mergeTimerGroups({group("Doors", true, true)}, {}).empty()) << "no groups with members";
}

TEST(TimerQueueViews, RunningFlagsAndEventsComeFromTheQueue) {
    // Hall_2 begins with the whole name of the running timer, so a comparison by prefix would
    // wrongly mark it as running.
    std::vector<db::Timer> timers(3);
    timers[0].TimerId = "Porch";
    timers[1].TimerId = "Hall";
    timers[2].TimerId = "Hall_2";
    timers[2].IsRunning = true;  // stale: set from the queue every time
    // The fields in order are the counter, the rule, the timer and the retrigger flag, as the rows
    // expected below show. Two entries belong to Hall, and one of them has a counter of 0, which
    // still makes the timer count as running.
    const std::vector<automation::timerRule> queue = {
        {0, "Lights", "Hall", true},
        {90, "Lights_stop", "Hall", true},
        {5, "Doors", "", false},  // the raw queue request belongs to no timer
    };
    // Changes the timers in place and clears flags as well as setting them: Hall_2 comes in marked
    // as running and goes out unmarked because no entry names it.
    markRunning(timers, queue);
    EXPECT_FALSE(timers[0].IsRunning);
    EXPECT_TRUE(timers[1].IsRunning);
    EXPECT_FALSE(timers[2].IsRunning) << "names compare whole";

    std::vector<std::string> rows;
    // Each queue entry becomes one event in queue order, including the one with an empty timer
    // name, which sets no running flag but is still listed.
    for (const auto& e : timerEvents(queue)) {
        rows.push_back(e.TimerId + "|" + e.RuleID + "|" + std::to_string(e.Counter) + "|" +
                       (e.Retrigger ? "yes" : "no"));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Hall|Lights|0|yes", "Hall|Lights_stop|90|yes", "|Doors|5|no"}));
}

TEST(TimerForms, DurationText) {
    struct Case {
        std::int64_t hr, min, sec;
        const char* text;
    };
    // The parts are printed as stored, with nothing carried over: 75 minutes stay 75m instead of
    // adding an hour, and 30 hours do not turn into days. Zero parts are written out too.
    const Case cases[] = {{1, 30, 0, "1h 30m 0s"}, {0, 0, 0, "0h 0m 0s"}, {30, 75, 9, "30h 75m 9s"}};
    for (const auto& c : cases) {
        db::Timer timer;
        timer.Hr = c.hr;
        timer.Min = c.min;
        timer.Sec = c.sec;
        EXPECT_EQ(durationText(timer), c.text);
    }
}

}  // namespace
}  // namespace vyrn::handlers
