// Starting the automation engines at start-up.
#pragma once

#include "platform/sync.hpp"

namespace vyrn::automation {

// Starts the timer engine's loop (a pass every second, the server identity every minute) and its
// applier; they count themselves in `tasks` and end when `shutdown` is cancelled.
void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks);

// Joins the engines' threads once the shutdown's tasks are done.
void joinScheduler();

}  // namespace vyrn::automation
