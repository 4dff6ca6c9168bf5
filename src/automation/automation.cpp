/*
 * Builds the timer engine and the cron scheduler on one shared database and clock, and fixes the
 * order in which they start and stop. Both get their VMS clients from the same factory.
 */
#include "automation/automation.hpp"

#include "automation/schedules.hpp"

namespace vyrn::automation {

Automation::Automation(db::Database& database, const platform::Clock& clock, ClientFactory makeClient,
                       ApplierLimits limits)
    : database_(database),
      clock_(clock),
      makeClient_(makeClient ? std::move(makeClient) : [&database] { return nx::VmsClient::fromSettings(database); }),
      recentActions_(database, clock),
      timers_(database, recentActions_, clock, makeClient_, limits),
      cron_(clock, [this](const std::string& scheduleId) {
          // Each firing makes its own client, so it uses what the factory returns at that moment.
          nx::VmsClient vms = makeClient_();
          executeSchedule(vms, *this, scheduleId);
      }) {}

void Automation::start(const platform::CancelToken& shutdown, platform::WaitGroup& tasks) {
    // The cron scheduler runs before the loop that may stop it does.
    cron_.start(shutdown);
    // The callback hands the timer engine the stopping of the cron scheduler.
    timers_.start(shutdown, tasks, [this] { cron_.stop(); });
    loadSchedules();
}

void Automation::join() {
    cron_.stop();
    timers_.join();
}

void Automation::loadSchedules() { loadSchedulesFromDatabase(database_, cron_); }

}  // namespace vyrn::automation
