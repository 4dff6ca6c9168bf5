#include "automation/timers.hpp"

#include "automation/rule_groups.hpp"
#include "nx/callback_body.hpp"
#include "nx/generic_events.hpp"
#include "nx/soft_triggers.hpp"

namespace vyrn::automation {

namespace {
constexpr std::string_view kTimerEventType = "timer";
}

void saveTimer(nx::VmsClient& vms, const db::Timer& timer, std::string_view oldTimerId) {
    const bool renamed = !oldTimerId.empty() && oldTimerId != timer.TimerId;
    {
        auto writes = lockAutomationWrites();
        if (renamed) db::updateTimerScheduleTargets(oldTimerId, timer.TimerId);
        db::createTimer(timer, oldTimerId);
    }
    // The VMS once the store is written: the requests may take seconds each.
    if (renamed) {
        nx::createNxGenericEventHandler(vms, kTimerEventType, timer.TimerId, {std::string(oldTimerId)});
        nx::updateSoftTriggerRules(vms, oldTimerId, timer.TimerId, nx::kModuleTimers);
    } else {
        nx::createNxGenericEventHandler(vms, kTimerEventType, timer.TimerId, {});
    }
}

void removeTimer(nx::VmsClient& vms, std::string_view timerId) {
    nx::deleteNxGenericEventRules(vms, kTimerEventType, timerId);
    nx::deleteSoftTriggerRules(vms, timerId, nx::kModuleTimers);
    auto writes = lockAutomationWrites();
    db::deleteTimer(timerId);
}

}  // namespace vyrn::automation
