// Starting the automation engines at start-up.
#pragma once

#include "platform/sync.hpp"

namespace vyrn::automation {

// Starts the timer engine's loop (a pass every second, the server identity every minute) and its
// applier, which count themselves in `tasks` and end when `shutdown` is cancelled; then the cron
// scheduler with the stored schedules.
void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks);

// Once the shutdown's tasks are done (the timer loop has ended): stops the cron scheduler, waiting
// for the firings under way, and joins the engines' threads.
void joinScheduler();

}  // namespace vyrn::automation
