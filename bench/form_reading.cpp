// Reading the timer and schedule forms with many posted names: the time per name at 1,000, 10,000
// and 100,000 names. A body of the server's largest size carries about 200,000; the time per name
// stays flat when each name is looked up once, and grows with the count when names are compared
// pairwise.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "handlers/schedule_model.hpp"
#include "handlers/timer_model.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Every name posted as a start and a stop group, and every tenth name once more.
vyrn::handlers::FormPairs timerForm(std::size_t names) {
    vyrn::handlers::FormPairs form = {{"timer_name", "Night"}, {"hr", "1"}, {"min", "0"}, {"sec", "0"}};
    for (std::size_t i = 0; i < names; ++i) {
        const std::string name = "group" + std::to_string(i);
        form.emplace_back("timer_start", name);
        form.emplace_back("timer_stop", name);
        if (i % 10 == 0) form.emplace_back("timer_start", name);
    }
    return form;
}

// Every name included once, every tenth twice; half of the names are timers.
vyrn::handlers::FormPairs scheduleForm(std::size_t names, std::vector<std::string>& timerNames) {
    vyrn::handlers::FormPairs form = {{"schedule_name", "Nights"}, {"cron_string", "0 22 * * *"}};
    for (std::size_t i = 0; i < names; ++i) {
        const std::string name = "target" + std::to_string(i);
        form.emplace_back("schedule_include", name);
        if (i % 10 == 0) form.emplace_back("schedule_include", name);
        if (i % 2 == 0) timerNames.push_back(name);
    }
    return form;
}

double nanosecondsPerName(Clock::duration took, std::size_t names) {
    return std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(names);
}

}  // namespace

int main() {
    std::printf("%-9s %22s %25s\n", "names", "timer form (ns/name)", "schedule form (ns/name)");
    std::fflush(stdout);
    for (std::size_t names : {1000u, 10000u, 100000u}) {
        const auto timerFields = timerForm(names);
        auto start = Clock::now();
        auto timer = vyrn::handlers::readTimerForm(timerFields);
        const auto timerTook = Clock::now() - start;

        std::vector<std::string> timerNames;
        const auto scheduleFields = scheduleForm(names, timerNames);
        start = Clock::now();
        auto schedule = vyrn::handlers::readScheduleForm(scheduleFields, timerNames);
        const auto scheduleTook = Clock::now() - start;

        if (timer.Timer.RulesGroups.size() != names || schedule.Schedule.Targets.size() != names) {
            std::fprintf(stderr, "form_reading: the forms did not read back %zu names\n", names);
            return 1;
        }
        std::printf("%-9zu %22.1f %25.1f\n", names, nanosecondsPerName(timerTook, names),
                    nanosecondsPerName(scheduleTook, names));
        std::fflush(stdout);
    }
    return 0;
}
