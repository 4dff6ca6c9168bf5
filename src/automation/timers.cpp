#include "automation/timers.hpp"

#include "automation/automation.hpp"
#include "automation/rule_groups.hpp"
#include "nx/callback_body.hpp"
#include "nx/generic_events.hpp"
#include "nx/soft_triggers.hpp"

namespace vyrn::automation {

namespace {
constexpr std::string_view kTimerEventType = "timer";
}

void saveTimer(nx::VmsClient& vms, Automation& automation, const db::Timer& timer, std::string_view oldTimerId) {
    const bool renamed = !oldTimerId.empty() && oldTimerId != timer.TimerId;
    {
        auto writes = automation.lockWrites();
        if (renamed) db::updateTimerScheduleTargets(automation.database(), oldTimerId, timer.TimerId);
        db::createTimer(automation.database(), timer, oldTimerId);
    }
    // The VMS once the store is written: the requests may take seconds each. A save under the same
    // name keeps the rules it has. A rename carries the old name's notification rule and soft
    // triggers over, after dropping those of the new name (a timer it replaces), which would
    // otherwise notify twice and leave two buttons for one timer. A rule group's buttons of that
    // name stay.
    if (renamed) {
        nx::deleteNxGenericEventRules(vms, kTimerEventType, timer.TimerId);
        nx::deleteSoftTriggerRules(vms, timer.TimerId, nx::kModuleTimers);
        nx::createNxGenericEventHandler(vms, kTimerEventType, timer.TimerId, {std::string(oldTimerId)});
        nx::updateSoftTriggerRules(vms, oldTimerId, timer.TimerId, nx::kModuleTimers);
    } else {
        nx::createNxGenericEventHandler(vms, kTimerEventType, timer.TimerId, {});
    }
}

void removeTimer(nx::VmsClient& vms, Automation& automation, std::string_view timerId) {
    nx::deleteNxGenericEventRules(vms, kTimerEventType, timerId);
    nx::deleteSoftTriggerRules(vms, timerId, nx::kModuleTimers);
    auto writes = automation.lockWrites();
    db::deleteTimer(automation.database(), timerId);
}

}  // namespace vyrn::automation
