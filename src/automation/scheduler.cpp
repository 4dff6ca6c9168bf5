#include "automation/scheduler.hpp"

#include "automation/timer_engine.hpp"

namespace vyrn::automation {

void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks) {
    // TODO(schedules): create and start the cron scheduler and load the schedules.
    timerEngine().start(shutdown, tasks);
}

void joinScheduler() { timerEngine().join(); }

}  // namespace vyrn::automation
