// Saving and deleting timers: the store writes under the automation's write lock, paired with the
// VMS rules each timer has there (its generic-event notification rule and its soft triggers).
#pragma once

#include <string_view>

#include "db/timers.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::automation {

class Automation;

// Stores the timer (replacing any of that name; on a rename the old name's rows go and schedule
// targets follow), then makes sure its notification rule exists in the VMS, carrying the old
// name's rule and soft triggers over on a rename in place of the new name's own.
void saveTimer(nx::VmsClient& vms, Automation& automation, const db::Timer& timer, std::string_view oldTimerId = {});

// Removes the timer's notification rules and soft triggers (not a rule group's of the same name)
// from the VMS, then its rows and the
// schedule targets that name it. Entries it has queued still fire.
void removeTimer(nx::VmsClient& vms, Automation& automation, std::string_view timerId);

}  // namespace vyrn::automation
