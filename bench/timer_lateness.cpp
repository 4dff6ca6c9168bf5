// The timer engine beside a slow VMS: how late the countdown fires entries while every VMS
// answer takes 200 ms, how far the applier falls behind the passes, and the CPU time of one pass
// over a queue of 1,000 waiting entries. A real engine on the system clock against the simulator
// in this process.
//
//   bench_timer_lateness [timers] [delayMs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "automation/timer_engine.hpp"
#include "automation/timer_queue.hpp"
#include "db/rule_groups.hpp"
#include "db/timers.hpp"
#include "figures.hpp"
#include "in_process.hpp"
#include "platform/log.hpp"
#include "platform/sync.hpp"
#include "vms_rules.hpp"

using namespace vyrn;
using Steady = std::chrono::steady_clock;
using automation::TimerEngine;

using bench::percentile;

namespace {

constexpr int kLongestTimerSeconds = 10;
constexpr std::size_t kQueueEntries = 1000;
constexpr int kQueuePasses = 200000;

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void printFigures(const char* what, const std::vector<double>& samples, bool withMax) {
    std::printf("%s: n=%zu  median %.3f ms  p99 %.3f ms", what, samples.size(), percentile(samples, 0.5),
                percentile(samples, 0.99));
    if (withMax) std::printf("  max %.3f ms", *std::max_element(samples.begin(), samples.end()));
    std::printf("\n");
}

// CPU microseconds of one pass over a queue of waiting entries, none of which fires. Run before
// any other thread of the process exists, since std::clock counts them all.
double queuePassMicros() {
    automation::TimerQueue queue;
    for (std::size_t i = 0; i < kQueueEntries; ++i) {
        char timerId[32];
        std::snprintf(timerId, sizeof timerId, "Timer %04zu", i);
        // Counters high enough to stay above 0 for every pass below.
        queue.add({kQueuePasses + 1000 + static_cast<std::int64_t>(i), std::string("Group ") + timerId + "_stop",
                   timerId, false});
    }
    std::size_t fired = 0;
    std::clock_t begin = std::clock();
    for (int i = 0; i < kQueuePasses; ++i) fired += queue.pass().size();
    std::clock_t end = std::clock();
    if (fired != 0 || queue.snapshot().size() != kQueueEntries) {
        std::fprintf(stderr, "the queue fired %zu entries\n", fired);
        std::exit(1);
    }
    return 1e6 * static_cast<double>(end - begin) / CLOCKS_PER_SEC / kQueuePasses;
}

std::string timerName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Timer %03d", i);
    return name;
}

// 1..kLongestTimerSeconds, the same number of timers for each.
std::int64_t durationOf(int i) { return 1 + i % kLongestTimerSeconds; }

}  // namespace

int main(int argc, char** argv) {
    int timers = argc > 1 ? std::stoi(argv[1]) : 200;
    auto delay = std::chrono::milliseconds(argc > 2 ? std::stoi(argv[2]) : 200);
    platform::setLoggerLevel(platform::LogLevel::Error);
    const auto runStarted = Steady::now();

    const double passMicros = queuePassMicros();

    vms_sim::SimOptions options;
    options.version = "6.2.0";
    bench::InProcessProgram program(options);
    auto& sim = program.sim;
    (void)program.connect();  // the server's identity and a session token, stored for the engine's clients

    // Each timer applies its own one-rule group when it starts and when it runs out.
    std::vector<std::string> ids = bench::addMotionRules(sim, program.database(), timers, "Timer rule");
    for (int i = 0; i < timers; ++i) {
        db::Profile group = bench::groupOf("Group " + timerName(i), ids, static_cast<std::size_t>(i), 1);
        db::createProfile(program.database(), group);
        db::Timer timer;
        timer.TimerId = timerName(i);
        timer.Sec = durationOf(i);
        timer.RulesGroups.push_back({group.ProfileId, group.ProfileId, true, true});
        db::createTimer(program.database(), timer);
    }
    if (db::getProfileRules(program.database(), "Group " + timerName(0)).size() != 1) {
        std::fprintf(stderr, "the rule groups have no member in the rule table\n");
        return 1;
    }

    std::mutex reportsMutex;
    std::vector<TimerEngine::Applied> reports;
    // Made before the engine, which they outlive: its loop ends only when `shutdown` is cancelled,
    // and every way out below cancels it first.
    platform::CancelToken shutdown;
    platform::WaitGroup tasks;
    automation::RecentActionsLog recentActions(program.database());
    TimerEngine engine(program.database(), recentActions);  // the system clock, a client of the stored settings per job
    engine.observeApplied([&](const TimerEngine::Applied& applied) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(applied);
    });

    sim.setDelay(delay);
    sim.clearRequests();
    // The loop takes its first reading of the clock after this one: its passes are due on whole
    // seconds from a moment no earlier than `loopOrigin`.
    const auto loopOrigin = Steady::now();
    engine.start(shutdown, tasks);
    for (int i = 0; i < timers; ++i) engine.triggerTimer(timerName(i), automation::TriggerOrigin::PageButton);
    const auto triggered = Steady::now();

    // The VMS stays slow until the last stop entry has left the queue.
    const auto lastDue = triggered + std::chrono::seconds(kLongestTimerSeconds + 1);
    while (!engine.snapshot().empty() && Steady::now() < lastDue + std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto slowUntil = Steady::now();
    if (!engine.snapshot().empty()) {
        std::fprintf(stderr, "%zu entries still queued %.1f s after the triggers\n", engine.snapshot().size(),
                     ms(slowUntil - triggered) / 1000);
        shutdown.cancel();
        return 1;
    }
    const std::size_t slowRequests = sim.requests().size();

    // What the applier still owes would take minutes at 200 ms an answer; the VMS answers at
    // once from here on, so every job reports within the run's time.
    sim.setDelay(std::chrono::milliseconds(0));
    const bool idle = engine.waitIdle(std::chrono::seconds(20));
    const auto drained = Steady::now();
    shutdown.cancel();
    tasks.wait();  // the applier has called the observer for its last job once it has ended
    const std::size_t totalRequests = sim.requests().size();
    if (!idle) {
        std::fprintf(stderr, "the applier did not finish within 20 s of the VMS answering at once\n");
        return 1;
    }

    // Per timer: when the pass that fired its start entry ran, and when the one that fired its
    // stop entry ran.
    struct Passes {
        Steady::time_point start, stop;
        bool hasStart = false, hasStop = false;
    };
    std::map<std::string, Passes> passes;
    std::vector<double> applierDelaySlow;
    std::size_t notificationsSlow = 0;
    std::vector<Steady::time_point> passTimes;
    std::size_t jobsWaitingWhenSlowEnded = 0;
    Steady::time_point lastQueued = triggered;
    for (const auto& r : reports) {
        if (r.started < slowUntil) {
            applierDelaySlow.push_back(ms(r.started - r.queued));
            notificationsSlow += r.kind == TimerEngine::Applied::Kind::StartNotification ? 1 : 0;
        } else if (r.queued < slowUntil) {
            ++jobsWaitingWhenSlowEnded;
        }
        lastQueued = std::max(lastQueued, r.queued);
        if (r.kind != TimerEngine::Applied::Kind::Fired) continue;
        passTimes.push_back(r.queued);
        Passes& p = passes[r.entry.TimerId];
        (r.entry.isStop() ? p.stop : p.start) = r.queued;
        (r.entry.isStop() ? p.hasStop : p.hasStart) = true;
    }

    // Lateness of a stop entry. An N-second timer's stop entry is counted down by the N passes
    // from the one that fires its start entry, and fires at the pass N whole seconds after that
    // one on the loop's grid. Its due time is therefore the time of the pass that fired the
    // start entry plus N s. Both times are taken by the pass itself as it begins, so a pass held
    // up by anything (the queue's lock, a pass that waited on the VMS, seconds made up after a
    // stall) shows in full; the loop's wake-up delay, alike in both, does not. A start pass that
    // woke later than the stop pass makes the stop entry look early by the difference.
    std::vector<double> lateness;
    for (int i = 0; i < timers; ++i) {
        const Passes& p = passes[timerName(i)];
        if (!p.hasStart || !p.hasStop) {
            std::fprintf(stderr, "%s: its %s entry was never reported\n", timerName(i).c_str(),
                         p.hasStart ? "stop" : "start");
            return 1;
        }
        lateness.push_back(ms(p.stop - (p.start + std::chrono::seconds(durationOf(i)))));
    }
    // The same passes against the grid of whole seconds from `loopOrigin`, which is no later
    // than the loop's own origin: this catches a loop that is late at every pass alike. What all
    // passes share is the loop thread's start-up after start(); the spread is its wake-up jitter.
    std::sort(passTimes.begin(), passTimes.end());
    passTimes.erase(std::unique(passTimes.begin(), passTimes.end()), passTimes.end());
    std::vector<double> passDelay;
    for (auto t : passTimes) {
        auto seconds = std::chrono::floor<std::chrono::seconds>(t - loopOrigin);
        passDelay.push_back(ms(t - (loopOrigin + seconds)));
    }

    std::printf(
        "VMS 6.2.0 answering every request after %lld ms; %d timers of 1..%d s, each applying its\n"
        "own one-rule group when it starts and when it runs out, triggered at once (%.1f ms)\n",
        static_cast<long long>(delay.count()), timers, kLongestTimerSeconds, ms(triggered - loopOrigin));
    printFigures("stop entries fired, lateness against (start pass + N s)", lateness, false);
    std::printf("  goal: p99 <= 50 ms while the VMS is slow\n");
    printFigures("passes that fired entries, against whole seconds from start()", passDelay, true);
    std::printf(
        "  (an upper bound: the part common to every pass is the loop thread's start-up;\n"
        "  the spread min %.3f .. max %.3f ms is its wake-up jitter)\n",
        *std::min_element(passDelay.begin(), passDelay.end()), *std::max_element(passDelay.begin(), passDelay.end()));

    // The applier makes every VMS call in firing order, one at a time: its delay is the work
    // queued ahead of a job times the VMS's answer time, and grows as long as jobs come faster
    // than the VMS answers. A figure to read, not a goal.
    const double slowSeconds = ms(slowUntil - triggered) / 1000;
    const double perRequestMs = slowRequests ? ms(slowUntil - triggered) / static_cast<double>(slowRequests) : 0;
    printFigures("applier delay until its VMS call (started - queued), jobs begun while slow", applierDelaySlow, true);
    std::printf(
        "  (%zu of them start notifications, queued by the triggers ahead of every fired entry)\n"
        "  no goal: one applier, %zu requests answered in the %.1f s the VMS was slow (%.0f ms each)\n",
        notificationsSlow, slowRequests, slowSeconds, perRequestMs);
    std::printf(
        "  %zu of %zu jobs were still waiting when the last entry fired; at %.0f ms a request the\n"
        "  last would have begun about %.0f s after its pass (the rest ran with the VMS answering\n"
        "  at once, %.1f s for %zu requests)\n",
        jobsWaitingWhenSlowEnded, reports.size(), perRequestMs,
        (ms(triggered - lastQueued) + perRequestMs * static_cast<double>(totalRequests)) / 1000,
        ms(drained - slowUntil) / 1000, totalRequests - slowRequests);

    std::printf("one pass over a TimerQueue of %zu waiting entries: %.2f us CPU (average of %d passes)\n",
                kQueueEntries, passMicros, kQueuePasses);
    std::printf("whole run: %.1f s\n", ms(Steady::now() - runStarted) / 1000);
    return 0;
}
