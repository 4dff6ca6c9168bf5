#include "automation/scheduler.hpp"

#include "automation/cron_scheduler.hpp"
#include "automation/timer_engine.hpp"

namespace vyrn::automation {

void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks) {
    timerEngine().start(shutdown, tasks);
    cronScheduler().start();
    loadSchedulesFromDatabase();
}

void joinScheduler() {
    cronScheduler().stop();
    timerEngine().join();
}

}  // namespace vyrn::automation
