// Starting the automation engines at start-up.
#pragma once

#include "platform/sync.hpp"

namespace vyrn::automation {

// Starts the timer engine's loop (a pass every second, the server identity every minute) and its
// applier, which count themselves in `tasks` and end when `shutdown` is cancelled; then the cron
// scheduler with the stored schedules. The cron scheduler takes no firing once `shutdown` is
// cancelled, and the timer loop, seeing it within a second, stops the cron scheduler on its way
// out: the firings under way are over before `tasks` is done.
void startScheduler(const platform::CancelToken& shutdown, platform::WaitGroup& tasks);

// Once the shutdown's tasks are done (the timer loop has ended): joins the engines' threads (the
// cron scheduler's are already joined by then; stopping it again is harmless).
void joinScheduler();

}  // namespace vyrn::automation
