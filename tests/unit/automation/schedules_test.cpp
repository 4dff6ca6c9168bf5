// The schedule workflows against a scripted VMS: what a firing does with the skip count, what
// applying sends and logs, and loading the stored schedules into a scheduler.
#include "automation/schedules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "automation/automation.hpp"
#include "automation/cron_scheduler.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "platform/time_text.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

constexpr const char* kDoorRule = "d0000000-0000-4000-8000-000000000001";

class ScheduleWorkflows : public db::DbFixture {
protected:
    // Sets up what a firing needs: logging of recent actions turned on, one rule in the rule
    // table, the group Night with that rule as its member, and a VMS that answers every request
    // with success.
    void SetUp() override {
        DbFixture::SetUp();
        db::createSetting(database(), "recentActionsLogging", "true");
        automation_.emplace(database());
        std::vector<records::UnifiedEventRule> rules(1);
        rules[0].ID = kDoorRule;
        rules[0].Comment = "Door";
        db::replaceRuleTable(database(), rules, platform::systemClock().wallNow());
        db::Profile night;
        night.ProfileId = "Night";
        records::EventRulesJson member;
        member.ID = kDoorRule;
        member.VyrnActivated = true;
        member.VyrnEnabled = true;
        night.Rules = {member};
        db::createProfile(database(), night);
        // A GET gets an empty list and any other method an empty object, so the rules the
        // workflows know come from the table filled above and not from the VMS.
        fake_.answerWith([](const http::HttpsRequest& request) {
            return testing::reply(200, request.method == "GET" ? "[]" : "{}");
        });
    }

    nx::VmsClient client() {
        nx::VmsSettings settings;
        settings.BearerToken = "vms-token";
        // With this version the requests are expected under rest/v4.
        settings.NxVersion = "6.2.0";
        settings.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
        return fake_.client(database(), settings);
    }
    void store(const std::string& id, const std::string& cron, std::int64_t skip,
               std::vector<db::ScheduleTarget> targets) {
        db::Schedule s;
        s.ScheduleId = id;
        s.CronString = cron;
        s.Skip = skip;
        s.Targets = std::move(targets);
        db::createSchedule(database(), s);
    }
    // "METHOD path" of every request sent so far.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        // Cuts each target at its last "rest/v", so whatever stands before it does not matter. A
        // target without that text would make substr throw.
        for (const auto& r : fake_.requests())
            out.push_back(r.method + " " + r.target.substr(r.target.rfind("rest/v")));
        return out;
    }

    // The newest recent actions of the test's own automation (its engines never started).
    std::vector<RecentAction> recentActions(std::size_t limit) { return automation_->recentActions().newest(limit); }

    testing::FakeVms fake_;
    std::optional<Automation> automation_;
};

TEST_F(ScheduleWorkflows, SkippedFiringsOnlyCountDownThenEveryFiringApplies) {
    db::Timer timer;
    timer.TimerId = "SkipT1";
    timer.Sec = 30;
    timer.RulesGroups = {{"Night", "Night", false, true}};
    db::createTimer(database(), timer);
    // A skip count of 2 means that two firings only count down, 2 to 1 to 0, and the third applies
    // both targets.
    store("S1", "0 9 * * *", 2, {{"rulegroup", "Night", true}, {"timer", "SkipT1", true}});
    testing::LogCapture log;
    nx::VmsClient vms = client();

    for (std::int64_t remaining : {1, 0}) {
        executeSchedule(vms, *automation_, "S1");
        EXPECT_EQ(db::getSchedule(database(), "S1").Skip, remaining);
        EXPECT_TRUE(log.contains("Skipping schedule execution")) << remaining;
        EXPECT_TRUE(log.contains("skipRemaining=" + std::to_string(remaining)));
        // Cleared so that the second round cannot pass on the records of the first.
        log.clear();
    }
    EXPECT_TRUE(fake_.requests().empty()) << "a skipped firing sends nothing";
    EXPECT_TRUE(recentActions(20).empty()) << "and logs no recent action";

    executeSchedule(vms, *automation_, "S1");
    auto sent = calls();
    ASSERT_FALSE(sent.empty());
    // The order matters here: the event must be sent before the requests that set the rules of the
    // group.
    EXPECT_EQ(sent.front(), "POST rest/v4/events/generic") << "the execute event goes first";
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("PATCH rest/v4/events/rules/") + kDoorRule), sent.end())
        << "Night's rule is set";
    EXPECT_TRUE(automation_->timers().isRunning("SkipT1"));
    auto actions = recentActions(1);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].TimerId, "S1");
    EXPECT_EQ(actions[0].Action, "Apply Targets");
    EXPECT_EQ(actions[0].RuleGroup, "rulegroup:Night, timer:SkipT1");
    EXPECT_EQ(db::getSchedule(database(), "S1").Skip, 0) << "and every later firing applies";
}

TEST_F(ScheduleWorkflows, ApplyNowKeepsTheSkipCountAndReportsWhatIsMissing) {
    store("S2", "*/15 * * * *", 2, {});
    testing::LogCapture log;
    nx::VmsClient vms = client();
    // Applying by hand goes ahead despite the skip count and leaves it at 2, so the next two
    // scheduled firings are still skipped.
    applyScheduleNow(vms, *automation_, "S2");
    EXPECT_EQ(db::getSchedule(database(), "S2").Skip, 2);
    EXPECT_EQ(calls(), std::vector<std::string>{"POST rest/v4/events/generic"}) << "sent without targets too";
    // An entry is written even without targets; at(0) would throw if there were none.
    EXPECT_EQ(recentActions(1).at(0).RuleGroup, "");

    // Deleted since the last load, and a negative count that behaves like 0.
    executeSchedule(vms, *automation_, "Gone");
    EXPECT_TRUE(log.contains("Schedule not found"));
    // A count of -1 neither skips the firing nor is counted down further.
    store("S3", "0 9 * * *", -1, {{"timer", "NoSuchTimer", true}});
    executeSchedule(vms, *automation_, "S3");
    EXPECT_EQ(db::getSchedule(database(), "S3").Skip, -1);
    EXPECT_TRUE(log.contains("Timer not found when triggering from schedule"));
    EXPECT_TRUE(log.contains("Triggered timer from schedule"));
    // One event each for S2 and S3; the missing timer does not keep the event of S3 from being
    // sent.
    EXPECT_EQ(fake_.requests().size(), 2u) << "one execute event per applied schedule, nothing for Gone";
}

TEST_F(ScheduleWorkflows, ReadsCarryRunTimesAndPreviewsMarkSkippedRuns) {
    store("Daily", "TZ=Etc/UTC 0 9 * * *", 2, {{"rulegroup", "Night", true}});
    // The shorthand "@daily" is not accepted as an expression, so this schedule is listed without
    // run times.
    store("Broken", "@daily", 0, {{"rulegroup", "Night", true}});
    // A whole number of days after the epoch plus ten hours, so the 09:00 run of that day has
    // passed and the next is 23 hours away.
    platform::ManualClock clock(WallTime(std::chrono::hours(24 * 20000) + std::chrono::hours(10)));  // 10:00 UTC
    auto schedules = getSchedules(database(), clock);
    ASSERT_EQ(schedules.size(), 2u);
    // Broken comes first although it was stored second.
    EXPECT_TRUE(schedules[0].NextRun.empty() && schedules[0].ScheduledTime.empty()) << "Broken";
    const db::Schedule daily = getSchedule(database(), "Daily", clock);
    EXPECT_EQ(daily.NextRun, platform::localTimestamp(clock.wallNow() + std::chrono::hours(23)));
    // Two skipped days move the first run that applies from 23 to 23 + 48 = 71 hours ahead, while
    // NextRun still names the skipped one.
    EXPECT_EQ(daily.ScheduledTime, platform::localTimestamp(clock.wallNow() + std::chrono::hours(23 + 48)));

    // The five runs lie 23, 47, 71, 95 and 119 hours ahead; a skip count of 2 marks the first two.
    auto runs = upcomingRuns(daily.CronString, daily.Skip, 5, clock);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[2].Time, daily.ScheduledTime);
    EXPECT_TRUE(runs[0].Skipped && runs[1].Skipped);
    EXPECT_FALSE(runs[2].Skipped || runs[3].Skipped || runs[4].Skipped);
    // Six fields are one too many, and an invalid expression gives an empty preview.
    EXPECT_TRUE(upcomingRuns("0 0 9 * * *", 0, 5, clock).empty());
    // The target with its last value false is left out, and the others keep the order in which
    // they are listed.
    EXPECT_EQ(
        getScheduleActions(
            {"S", "", "", "", 0, {{"timer", "T1", true}, {"rulegroup", "X", false}, {"rulegroup", "Night", true}}}),
        "timer:T1, rulegroup:Night");
}

TEST_F(ScheduleWorkflows, LoadsRegisterValidSchedulesOnceEvenWhenTheyRunTogether) {
    store("A", "* * * * *", 0, {});
    // Also six fields: it must be logged and passed over without keeping A and C from loading.
    store("Bad", "0 0 9 * * *", 0, {});
    store("C", "*/5 * * * *", 0, {});
    testing::LogCapture log;
    platform::ManualClock clock;
    // Never started, so the loads only fill its entries and nothing fires.
    CronScheduler scheduler(clock, [](const std::string&) {});
    std::vector<std::thread> loads;
    // Eight loads at once must leave two entries and not sixteen: each load replaces the whole
    // set, and loads that overlap must not mix their results.
    for (int i = 0; i < 8; ++i) loads.emplace_back([&] { loadSchedulesFromDatabase(database(), scheduler); });
    for (auto& load : loads) load.join();
    auto entries = scheduler.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].scheduleId, "A");
    EXPECT_EQ(entries[1].scheduleId, "C");
    EXPECT_TRUE(log.contains("Invalid cron string"));
    EXPECT_TRUE(log.contains("Schedule added to scheduler"));
}

}  // namespace
}  // namespace vyrn::automation
