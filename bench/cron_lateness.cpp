// The cron scheduler beside a slow VMS: 100 schedules firing every minute, each applying its own
// one-rule group, while every VMS answer takes 200 ms. How late each firing starts after its
// minute boundary, over two boundaries. A real scheduler on the system clock against the
// simulator in this process.
//
//   bench_cron_lateness [schedules] [delayMs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/cron_scheduler.hpp"
#include "automation/schedules.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "figures.hpp"
#include "in_process.hpp"
#include "platform/log.hpp"
#include "vms_rules.hpp"

using namespace vyrn;
using Wall = std::chrono::system_clock;

using bench::percentile;

namespace {

constexpr int kBoundaries = 2;

double ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string scheduleName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Schedule_%03d", i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    const int schedules = argc > 1 ? std::stoi(argv[1]) : 100;
    const auto delay = std::chrono::milliseconds(argc > 2 ? std::stoi(argv[2]) : 200);
    platform::setLoggerLevel(platform::LogLevel::Error);
    const auto runStarted = Wall::now();

    vms_sim::SimOptions options;
    options.version = "6.2.0";
    bench::InProcessProgram program(options);
    auto& sim = program.sim;
    (void)program.connect();  // the server's identity and a session token, for the firings' clients

    std::vector<std::string> ids = bench::addMotionRules(sim, program.database(), schedules, "Schedule rule");
    for (int i = 0; i < schedules; ++i) {
        db::Profile group = bench::groupOf("Group_" + scheduleName(i), ids, static_cast<std::size_t>(i), 1);
        db::createProfile(program.database(), group);
        db::Schedule schedule;
        schedule.ScheduleId = scheduleName(i);
        schedule.CronString = "* * * * *";
        schedule.Targets = {{"rulegroup", group.ProfileId, true}};
        db::createSchedule(program.database(), schedule);
    }

    std::mutex mutex;
    std::vector<double> lateness;
    std::size_t firings = 0;
    // The application's scheduler: its firings run executeSchedule with a client of the stored
    // settings each.
    automation::CronScheduler& scheduler = program.app->automation().cron();
    scheduler.observeFirings([&](const std::string&, automation::WallTime due) {
        const auto started = Wall::now();
        std::lock_guard lock(mutex);
        lateness.push_back(ms(started - due));
        ++firings;
    });
    sim.setDelay(delay);
    scheduler.start();
    program.app->automation().loadSchedules();
    const auto loaded = Wall::now();
    const std::size_t expected = static_cast<std::size_t>(schedules) * kBoundaries;
    // Two boundaries are at most two minutes away; the firings start at them.
    const auto deadline = loaded + std::chrono::minutes(kBoundaries) + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (firings >= expected) break;
        }
        if (Wall::now() > deadline) {
            std::fprintf(stderr, "only %zu of %zu firings started\n", firings, expected);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Stop before a third boundary; the firings under way finish against the slow VMS.
    const auto stopAsked = Wall::now();
    scheduler.stop();
    const auto finished = Wall::now();
    std::vector<double> samples;
    {
        std::lock_guard lock(mutex);
        samples.assign(lateness.begin(), lateness.begin() + static_cast<std::ptrdiff_t>(expected));
    }
    const std::size_t requests = sim.requests().size();

    std::printf(
        "VMS 6.2.0 answering every request after %lld ms; %d schedules \"* * * * *\", each applying\n"
        "its own one-rule group, over %d minute boundaries\n",
        static_cast<long long>(delay.count()), schedules, kBoundaries);
    std::printf("firing start after its boundary: n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", samples.size(),
                percentile(samples, 0.5), percentile(samples, 0.99), *std::max_element(samples.begin(), samples.end()));
    std::printf("  goal: p99 <= 50 ms while the VMS is slow\n");
    std::printf("%zu VMS requests answered; stopping waited %.1f s for the firings under way\n", requests,
                ms(finished - stopAsked) / 1000);
    std::printf("whole run: %.1f s\n", ms(Wall::now() - runStarted) / 1000);
    return 0;
}
