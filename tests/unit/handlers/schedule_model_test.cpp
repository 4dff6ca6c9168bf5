/*
 * Covers the schedule page from query to stored record: choosing the page, reading the posted
 * fields, checking them before a save, listing the targets to offer and previewing run times. A
 * target is identified by type and name together, since a rule group and a timer may share a name.
 * The preview gets a clock that stands still, so its times can be stated exactly. Form errors are
 * returned as text, with an empty string for a form that may be saved.
 */
#include "handlers/schedule_model.hpp"

#include <date/date.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "automation/cron_expression.hpp"
#include "platform/time_text.hpp"

namespace vyrn::handlers {
namespace {

// "type:name" per target, with "+" for an included one.
std::vector<std::string> summary(const std::vector<db::ScheduleTarget>& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets) out.push_back(t.TargetType + ":" + t.TargetId + (t.Include ? "+" : ""));
    return out;
}

// Included is set to true, the state a target has once it belongs to a schedule.
db::ScheduleTarget stored(std::string type, std::string id) { return {std::move(type), std::move(id), true}; }

TEST(ScheduleGetDispatch, ByQueryKeysInOrder) {
    struct Case {
        const char* target;
        ScheduleGet page;
    };
    // The keys are tested in the order preview, new, edit, delete, whatever their place in the
    // query: new&preview gives Preview, edit&new gives New and edit&delete gives Edit. The cron
    // value "new" in the preview row is a value and not a key.
    const Case cases[] = {
        {"/schedule.html", ScheduleGet::List},
        {"/schedule.html?error=x", ScheduleGet::List},
        {"/schedule.html?new", ScheduleGet::New},
        {"/schedule.html?new&error=Cron%20string%20is%20required", ScheduleGet::New},
        {"/schedule.html?edit&name=Night", ScheduleGet::Edit},
        {"/schedule.html?edit&new", ScheduleGet::New},
        {"/schedule.html?preview&cron=*+*+*+*+*&skip=1", ScheduleGet::Preview},
        {"/schedule.html?new&preview&cron=new", ScheduleGet::Preview},
        {"/schedule.html?delete&id=Night", ScheduleGet::Delete},
        {"/schedule.html?edit&delete&id=Night", ScheduleGet::Edit},
        // Names that contain the words are names, not requests.
        {"/schedule.html?edit&name=delete_me", ScheduleGet::Edit},
        {"/schedule.html?delete&id=renewal", ScheduleGet::Delete},
        {"/schedule.html?name=undelete", ScheduleGet::List},
        // An undecodable query is tested as text: the edit form answers it with 400, and the
        // cross-site check counts a delete link as one.
        {"/schedule.html?edit&name=%zz", ScheduleGet::Edit},
        {"/schedule.html?delete&id=%zz", ScheduleGet::Delete},
    };
    for (const auto& c : cases) EXPECT_EQ(selectScheduleGet(c.target), c.page) << c.target;
}

TEST(ReadScheduleForm, FirstValuesAndIncludedTargetsInOrder) {
    // The fields are interleaved and repeated on purpose: single-valued fields must take their
    // first value (skip is 2, not 7), while the includes are collected in the order posted.
    const FormPairs fields = {
        {"schedule_name", "Night"},     {"schedule_include", "Lights"},   {"cron_string", "0 22 * * *"},
        {"schedule_include", "Porch"},  {"schedule_name_old", "Evening"}, {"skip", "2"},
        {"schedule_name", "ignored"},   {"cron_string", "ignored"},       {"skip", "7"},
        {"schedule_include", "Shared"}, {"schedule_include", "Shared"},   {"unknown", "x"}};
    // "Shared" is both a rule group and a timer: the timer wins, once for both ticks.
    ScheduleForm form = readScheduleForm(fields, {"Porch", "Shared"});
    EXPECT_EQ(form.Schedule.ScheduleId, "Night");
    EXPECT_EQ(form.OldName, "Evening");
    EXPECT_EQ(form.Schedule.CronString, "0 22 * * *");
    EXPECT_EQ(form.Schedule.Skip, 2);
    EXPECT_FALSE(form.Delete);
    // Reading the form computes no run times; both stay empty.
    EXPECT_TRUE(form.Schedule.NextRun.empty() && form.Schedule.ScheduledTime.empty());
    EXPECT_EQ(summary(form.Schedule.Targets),
              (std::vector<std::string>{"rulegroup:Lights+", "timer:Porch+", "timer:Shared+"}));

    // Here the delete field carries the name of the schedule itself, and the first one counts.
    ScheduleForm deletion = readScheduleForm({{"delete", "Night"}, {"delete", "Other"}, {"schedule_name", "x"}}, {});
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(deletion.Delete);
    EXPECT_EQ(*deletion.Delete, "Night");

    ScheduleForm empty = readScheduleForm({}, {});
    EXPECT_TRUE(empty.Schedule.ScheduleId.empty());
    EXPECT_TRUE(empty.Schedule.Targets.empty());
    EXPECT_FALSE(empty.Delete);
}

TEST(ParseSkip, DecimalIntegersElseZero) {
    struct Case {
        const char* text;
        std::int64_t skip;
    };
    // The whole text must be one optional sign followed by decimal digits; a space, a second sign
    // or a fraction gives 0. The largest 64-bit value is still read exactly, but one that
    // overflows gives 0 and is not cut down to the limit. Negative numbers pass through unchanged.
    const Case cases[] = {
        {"0", 0},
        {"3", 3},
        {"-1", -1},
        {"+4", 4},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"1.5", 0},
        {" 1", 0},
        {"1 ", 0},
        {"+-1", 0},
        {"--1", 0},
        {"+", 0},
        {"-", 0},
        {"9223372036854775807", 9223372036854775807},
        {"99999999999999999999", 0},
        {"0x10", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSkip(c.text), c.skip) << '"' << c.text << '"';
}

TEST(ScheduleFormErrors, TheFirstFailedCheckInOrder) {
    const db::ScheduleTarget night = stored("rulegroup", "Night");
    struct Case {
        std::string name;
        std::string cron;
        std::vector<db::ScheduleTarget> targets;
        std::string error;  // a prefix of the message; empty when the form may be saved
    };
    // The checks run in the order name, cron string, targets. The early rows are wrong in later
    // fields as well, so they prove the order: "Late night" also lacks a cron string and targets,
    // yet the space is reported. Six fields, a macro such as @daily, an unknown zone and minute 61
    // are refused. A target that is listed but not included does not count as selected.
    const Case cases[] = {
        {"", "0 0 * * *", {night}, "Schedule name is required"},
        {"Late night", "", {}, "Schedule name cannot contain spaces"},
        {"Nacht.1", "", {}, "Schedule name can only contain letters, numbers, underscores, and hyphens"},
        {"Night", "", {}, "Cron string is required"},
        {"Night", "0 0 0 * * *", {night}, "Invalid cron string: "},
        {"Night", "@daily", {night}, "Invalid cron string: "},
        {"Night", "TZ=Mars/Base 0 9 * * *", {night}, "Invalid cron string: "},
        {"Night", "61 * * * *", {night}, "Invalid cron string: "},
        {"Night", "0 9 * * MON-FRI", {}, "At least one target must be selected"},
        {"Night", "0 9 * * MON-FRI", {{"timer", "Porch", false}}, "At least one target must be selected"},
        {"Night", "0 9 * * MON-FRI", {night}, ""},
        {"Night_2-b", "TZ=Europe/Berlin */15 * * * *", {{"timer", "Porch", true}}, ""},
    };
    for (const auto& c : cases) {
        db::Schedule schedule;
        schedule.ScheduleId = c.name;
        schedule.CronString = c.cron;
        schedule.Targets = c.targets;
        std::string error = firstScheduleFormError(schedule);
        // Tested separately because any text starts with the empty string, so the prefix check
        // would accept an error where none is expected.
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.name << " / " << c.cron;
        } else {
            EXPECT_TRUE(error.starts_with(c.error)) << c.name << " / " << c.cron << ": " << error;
        }
    }
}

TEST(ScheduleForms, OfferedTargetsAreTheStoredOnesThenTheRest) {
    const std::vector<std::string> groups = {"Doors", "Lights", "Porch"};
    const std::vector<std::string> timers = {"Porch", "Stairs"};
    struct Case {
        const char* name;
        std::vector<db::ScheduleTarget> stored;
        std::vector<std::string> expected;
    };
    // Porch is both a group and a timer, so storing the timer must leave rulegroup:Porch on offer.
    // In the same way other:Doors does not use up rulegroup:Doors.
    const Case cases[] = {
        {"the new form: groups, then timers, none included",
         {},
         {"rulegroup:Doors", "rulegroup:Lights", "rulegroup:Porch", "timer:Porch", "timer:Stairs"}},
        {"stored targets first in stored order, matched by type and name",
         {stored("timer", "Porch"), stored("rulegroup", "Lights")},
         {"timer:Porch+", "rulegroup:Lights+", "rulegroup:Doors", "rulegroup:Porch", "timer:Stairs"}},
        {"a stored target whose group is gone stays, included",
         {stored("rulegroup", "Gone"), stored("other", "Doors")},
         {"rulegroup:Gone+", "other:Doors+", "rulegroup:Doors", "rulegroup:Lights", "rulegroup:Porch", "timer:Porch",
          "timer:Stairs"}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(offeredTargets(c.stored, groups, timers)), c.expected) << c.name;

    // The placeholder takes the offered targets as they are, not included, and starts with a valid
    // cron string for midnight each day.
    db::Schedule placeholder = newSchedulePlaceholder(offeredTargets({}, {"Doors"}, {}));
    EXPECT_EQ(placeholder.ScheduleId, "New_Schedule");
    EXPECT_EQ(placeholder.CronString, "0 0 * * *");
    EXPECT_EQ(placeholder.Skip, 0);
    EXPECT_EQ(summary(placeholder.Targets), (std::vector<std::string>{"rulegroup:Doors"}));
}

TEST(SchedulePreview, TimesForAValidStringAndTheMessageForAnother) {
    using namespace std::chrono_literals;
    const auto now = platform::Clock::WallTime(date::sys_days(date::year(2026) / 12 / 14) + 10h + 7min);
    platform::ManualClock clock(now);
    // The zone is fixed in the cron string, and the expected times go through localTimestamp as
    // well, so the result does not depend on the zone of the machine.
    auto preview = nlohmann::json::parse(schedulePreviewJson("TZ=Etc/UTC */15 * * * *", 2, 5, clock));
    EXPECT_EQ(preview["error"], "");
    EXPECT_EQ(preview["nextRun"], platform::localTimestamp(now + 8min));
    EXPECT_EQ(preview["scheduledTime"], platform::localTimestamp(now + 38min));
    ASSERT_EQ(preview["runs"].size(), 5u);
    EXPECT_EQ(preview["runs"][2],
              (nlohmann::json{{"time", platform::localTimestamp(now + 38min)}, {"skipped", false}}));
    EXPECT_EQ(preview["runs"][1]["skipped"], true);

    // A run that acts only beyond the last time the clock holds shows no time, not a wrapped one.
    for (const char* rare : {"0 0 1 1 *", "0 0 1 * *", "0 0 29 2 *"}) {
        // Even the monthly rule needs more than 8,300 years to get through 100000 skipped runs.
        // The next run and the five listed ones are still near enough to show, and all five fall
        // within the skipped ones.
        auto far = nlohmann::json::parse(schedulePreviewJson(rare, 100000, 5, clock));
        EXPECT_EQ(far["error"], "") << rare;
        EXPECT_NE(far["nextRun"], "") << rare;
        EXPECT_EQ(far["scheduledTime"], "") << rare;
        ASSERT_EQ(far["runs"].size(), 5u) << rare;
        EXPECT_EQ(far["runs"][4]["skipped"], true) << rare;
    }

    // A refused string gives the message alone: no next run and an empty list, never a partial
    // one.
    for (const char* refused : {"@daily", "0 0 9 * * *", "TZ=Mars/Base 0 9 * * *", ""}) {
        auto answer = nlohmann::json::parse(schedulePreviewJson(refused, 0, 5, clock));
        EXPECT_NE(answer["error"].get<std::string>(), "") << refused;
        EXPECT_EQ(answer["nextRun"], "") << refused;
        EXPECT_TRUE(answer["runs"].empty()) << refused;
    }
    // The preview passes on the validator's own message unchanged.
    EXPECT_EQ(nlohmann::json::parse(schedulePreviewJson("0 0 9 * * *", 0, 5, clock))["error"],
              automation::validateCronString("0 0 9 * * *"));
    // Bytes that are not UTF-8, as a query may carry them, come back in the message as U+FFFD.
    EXPECT_EQ(nlohmann::json::parse(schedulePreviewJson("\xC3(\xFF", 0, 5, clock))["error"],
              "Invalid cron string: expected exactly 5 fields, found 1: \xEF\xBF\xBD(\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vyrn::handlers
