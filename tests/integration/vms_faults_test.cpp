// Work goes on while the VMS fails: with the simulator down, stalled, answering garbage or 500s,
// or refusing every token, a timer still runs out on time by the clock, a schedule still fires
// every minute, every page still answers, and once the VMS is back the connection status returns
// to "Connected" by itself. Time moves on a manual clock; the VMS calls are real.
#include <date/date.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "automation/automation.hpp"
#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "db/settings.hpp"
#include "db/timers.hpp"
#include "integration/handler_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

using namespace std::chrono_literals;
using WallTime = platform::Clock::WallTime;

struct Fault {
    const char* name;
    std::function<void(vms_sim::VmsSimulator&, bool)> set;
};

const Fault kFaults[] = {
    {"down", [](vms_sim::VmsSimulator& sim, bool on) { sim.setDown(on); }},
    {"stall", [](vms_sim::VmsSimulator& sim, bool on) { sim.setStall(on); }},
    {"garbage", [](vms_sim::VmsSimulator& sim, bool on) { sim.setGarbage(on); }},
    {"500", [](vms_sim::VmsSimulator& sim, bool on) { sim.setStatus500(on); }},
    {"every token refused", [](vms_sim::VmsSimulator& sim, bool on) { sim.setUnauthorized(on); }},
};

// Polls (real time, bounded) until the condition holds.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

class VmsFaults : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        if (HasFatalFailure()) return;
        logInAsAdministrator("/profiles.html");
        if (HasFatalFailure()) return;
        std::string door = addPlainRule("d0000000-0000-4000-8000-000000000001", "Door", false);
        ASSERT_TRUE(automation::refreshRules(vms(), app().automation()).ok());
        db::Profile night;
        night.ProfileId = "Night";
        records::EventRulesJson member;
        member.ID = door;
        member.VyrnActivated = true;
        member.VyrnEnabled = true;
        night.Rules = {member};
        db::createProfile(database(), night);

        db::Timer timer;
        timer.TimerId = "Hall";
        timer.Sec = 5;
        timer.RulesGroups = {{"Night", "Night", true, true}};
        db::createTimer(database(), timer);

        db::Schedule schedule;
        schedule.ScheduleId = "Every minute";
        schedule.CronString = "* * * * *";
        schedule.Targets = {{"rulegroup", "Night", true}};
        db::createSchedule(database(), schedule);
        sim_->clearRequests();
    }
};

TEST_P(VmsFaults, TimersSchedulesAndPagesCarryOnAndTheConnectionComesBack) {
    testing::LogCapture quiet;
    platform::ManualClock clock(WallTime(date::sys_days(date::year(2026) / 12 / 14) + 10h + 30s));
    platform::CancelToken shutdown;
    platform::WaitGroup tasks;
    std::mutex firingsMutex;
    std::vector<WallTime> firings;
    // Engines of the test's own on the manual clock, started as the program starts its own.
    automation::Automation engines(database(), clock);
    automation::TimerEngine& engine = engines.timers();
    automation::CronScheduler& scheduler = engines.cron();
    scheduler.observeFirings([&](const std::string&, WallTime due) {
        std::lock_guard lock(firingsMutex);
        firings.push_back(due);
    });
    engines.start(shutdown, tasks);
    auto firingCount = [&] {
        std::lock_guard lock(firingsMutex);
        return firings.size();
    };

    for (const auto& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        fault.set(*sim_, true);

        // The timer runs out by the clock, whatever the VMS does: its stop entry starts at five
        // passes to go and fires at the pass after those, the sixth.
        engine.triggerTimer("Hall", automation::TriggerOrigin::PageButton);
        ASSERT_TRUE(engine.isRunning("Hall"));
        for (int second = 1; second <= 5; ++second) {
            clock.advance(1s);
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(engine.isRunning("Hall")) << "ran out early";
        clock.advance(1s);
        EXPECT_TRUE(eventually([&] { return !engine.isRunning("Hall"); })) << "did not run out on time";

        // The schedule fires at the next minute, once for it.
        std::size_t before = firingCount();
        clock.advance(54s);
        EXPECT_TRUE(eventually([&] { return firingCount() == before + 1; }));

        // Every page answers; one waiting on the VMS gives up within its time-outs.
        for (const char* page :
             {"/profiles.html", "/profiles.html?preview&name=Night", "/timers.html", "/timer-status.html",
              "/schedule.html", "/schedule-status.html", "/status.html", "/logging-config.html?level=WARN",
              "/servers.html", "/passwords.html", "/lists.html", "/index.html"}) {
            auto started = std::chrono::steady_clock::now();
            auto answer = send("GET", page, {}, token_);
            EXPECT_TRUE(answer.status == 200 || answer.status == 302) << page << " answered " << answer.status;
            EXPECT_LT(std::chrono::steady_clock::now() - started, 15s) << page;
        }

        fault.set(*sim_, false);
        // Within a minute of the VMS's return the status says so by itself.
        db::createSetting(database(), "nxstatus", "Not Connected");
        clock.advance(60s);
        EXPECT_TRUE(eventually([&] { return db::getSetting(database(), "nxstatus") == "Connected"; }, 20s));
        ASSERT_TRUE(engine.waitIdle(20s));
        ASSERT_TRUE(scheduler.waitIdle(20s));
    }

    std::lock_guard lock(firingsMutex);
    for (std::size_t i = 1; i < firings.size(); ++i) {
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(firings[i].time_since_epoch()).count() % 60, 0)
            << "a firing off its minute";
        EXPECT_GT(firings[i], firings[i - 1]);
    }
    shutdown.cancel();
    tasks.wait();
    engines.join();
}

INSTANTIATE_TEST_SUITE_P(Versions, VmsFaults, ::testing::Values("5.1.5", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
