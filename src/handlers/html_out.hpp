// The page model every template receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/recent_actions.hpp"
#include "automation/schedules.hpp"
#include "db/lists.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "db/system_status.hpp"
#include "db/timers.hpp"
#include "handlers/log_records_model.hpp"
#include "nx/devices.hpp"

namespace vyrn::handlers {

// One entry of the timer queue as the timer status page shows it.
struct TimerEvent {
    std::string TimerId;
    std::string RuleID;        // the rule group, with "_stop" for an entry that applies when the timer runs out
    std::int64_t Counter = 0;  // seconds left
    bool Retrigger = false;
};

// Every page's model; the status pages read the backup files from Status.
struct HtmlOut {
    std::string Content;  // the page mode; the login page puts the VMS base URL here
    std::string Nav;      // no page fills it
    db::systemStatus Status;
    std::vector<db::Profile> Profiles;  // rule-group pages
    bool IsAuthUser = false;
    std::string Filter;
    std::string Build;
    std::vector<nx::camerasJson> Cameras;                 // camera passwords page
    std::string Request;                                  // camera passwords page: "showThumbnails" or empty
    std::vector<nx::ServersJson> Servers;                 // server list page
    std::vector<db::ListItem> ListContent;                // lists page
    std::vector<db::Timer> Timers;                        // timer pages
    std::vector<TimerEvent> TimerEvents;                  // timer status page, in queue order
    std::vector<db::Schedule> Schedules;                  // schedule pages
    std::vector<automation::RecentAction> RecentActions;  // status pages, newest first, at most 20
    // Schedule page: the coming firings of each of Schedules, in the same order.
    std::vector<std::vector<automation::UpcomingRun>> UpcomingRuns;
    std::vector<ShownLogRecord> LogRecords;  // logging page: the recent log records, newest first
    std::string LogLevelFilter;              // logging page: the level chosen, empty for all
    std::string ErrorMessage;
    std::string SuccessMessage;
};

}  // namespace vyrn::handlers
