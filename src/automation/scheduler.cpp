#include "automation/scheduler.hpp"

#include "automation/cron_scheduler.hpp"
#include "automation/timer_engine.hpp"

namespace vyrn::automation {

void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks) {
    // The cron scheduler runs before the loop that may stop it does.
    cronScheduler().start(shutdown);
    timerEngine().start(shutdown, tasks, [] { cronScheduler().stop(); });
    loadSchedulesFromDatabase();
}

void joinScheduler() {
    cronScheduler().stop();
    timerEngine().join();
}

}  // namespace vyrn::automation
