// Schedules firing from the cron scheduler on a manual clock against the simulator: skipped
// firings only count down, then every firing sends the schedule's event and applies its group.
#include <date/date.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "automation/automation.hpp"
#include "automation/rule_sync.hpp"
#include "automation/schedules.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "db/settings.hpp"
#include "nx_sim_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;

class CronFiring : public nx::NxSimFixture {
protected:
    void SetUp() override {
        NxSimFixture::SetUp();
        db::createSetting(database(), "recentActionsLogging", "true");
        automation_.emplace(database(), clock_);
        doorRule_ = addPlainRule("d0000000-0000-4000-8000-000000000001", "Door", false);
        ASSERT_TRUE(refreshRules(vms(), *automation_).ok());
        db::Profile night;
        night.ProfileId = "Night";
        records::EventRulesJson member;
        member.ID = doorRule_;
        member.VyrnActivated = true;
        member.VyrnEnabled = true;
        night.Rules = {member};
        db::createProfile(database(), night);
        sim_->clearRequests();
    }

    // The generic events the simulator received and the rule writes, as "event:<description>"
    // and "write".
    std::vector<std::string> received() const {
        // Both generations' endpoints map to the same two words, so one expected list serves both
        // versions. Other requests are left out, and the order of arrival is kept.
        std::vector<std::string> seen;
        for (const auto& r : sim_->requests()) {
            if (r.target.ends_with("/api/createEvent") || r.target.ends_with("/rest/v4/events/generic")) {
                seen.push_back("event:" + nlohmann::json::parse(r.body).value("description", ""));
            } else if (r.target.ends_with("/ec2/saveEventRule") || r.method == "PATCH") {
                seen.push_back("write");
            }
        }
        return seen;
    }
    // Waits (real time, bounded) until the simulator has seen `count` of them.
    bool waitReceived(std::size_t count) {
        // 500 tries with a 10 ms sleep give up after about five seconds. More entries than `count`
        // also pass, so callers compare the full list afterwards.
        for (int i = 0; i < 500; ++i) {
            if (received().size() >= count) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    platform::ManualClock clock_{WallTime(date::sys_days(date::year(2026) / 12 / 14) + 10h + 30s)};
    // The test's own, on the manual clock; only its cron scheduler is started, and its firings
    // run executeSchedule with clients of the stored settings.
    std::optional<Automation> automation_;
    std::string doorRule_;
};

TEST_P(CronFiring, SkippedFiringsCountDownThenEachFiringApplies) {
    db::Schedule schedule;
    schedule.ScheduleId = "S1";
    schedule.CronString = "* * * * *";
    schedule.Skip = 2;
    schedule.Targets = {{"rulegroup", "Night", true}};
    db::createSchedule(database(), schedule);

    testing::LogCapture log;
    CronScheduler& scheduler = automation_->cron();
    scheduler.start();
    automation_->loadSchedules();

    for (std::int64_t remaining : {1, 0}) {
        clock_.advance(60s);
        ASSERT_TRUE(scheduler.waitIdle(5s));
        for (int i = 0; i < 500 && db::getSchedule(database(), "S1").Skip != remaining; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(db::getSchedule(database(), "S1").Skip, remaining);
    }
    EXPECT_TRUE(log.contains("Skipping schedule execution"));
    EXPECT_TRUE(received().empty()) << "skipped firings send nothing";

    for (std::size_t firing = 1; firing <= 2; ++firing) {
        clock_.advance(60s);
        ASSERT_TRUE(waitReceived(2 * firing));
        ASSERT_TRUE(scheduler.waitIdle(5s));
    }
    EXPECT_EQ(received(), (std::vector<std::string>{"event:execute", "write", "event:execute", "write"}));
    auto actions = automation_->recentActions().newest(2);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].Action, "Apply Targets");
    EXPECT_EQ(actions[0].RuleGroup, "rulegroup:Night");
    EXPECT_EQ(db::getSchedule(database(), "S1").Skip, 0);
    scheduler.stop();
}

INSTANTIATE_TEST_SUITE_P(Versions, CronFiring, ::testing::Values("5.1.5", "6.1.2", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::automation
