// Which handler a request target goes to: pure decisions on the raw target, as sent.
#pragma once

#include <string_view>

namespace vyrn::handlers {

enum class GetRoute {
    ApiV1,                    // begins with "/api/v1/"
    Servers,                  // "/servers.html"
    Passwords,                // "/passwords.html"
    PasswordsWithThumbnails,  // "/passwords.html?showThumbnails"
    Profiles,                 // begins with "/profiles.html"
    Timers,                   // begins with "/timers.html"
    Schedule,                 // begins with "/schedule.html"
    TimerStatus,              // "/timer-status.html"
    LoggingConfig,            // "/logging-config.html"
    ScheduleStatus,           // "/schedule-status.html"
    Status,                   // "/status.html"
    Login,                    // "/login.html?login" or "/login.html"
    Logout,                   // "/login.html?logout"
    Lists,                    // "/lists.html"
    StaticHtml,               // contains ".html", or "/"
    StaticFile,               // anything else
};

enum class PostRoute {
    Profiles,       // contains "/profiles.html"
    Timers,         // contains "/timers.html"
    Schedule,       // contains "/schedule.html"
    Status,         // contains "/status.html"
    LoggingConfig,  // contains "/logging-config.html"
    Login,          // contains "/login.html"
    ApiV1,          // contains "/api/v1/"
    None,           // nothing is written
};

// The first row of the table that matches; "begins with" rows need the target to be at least as
// long as the text, "equals" rows compare the whole target.
GetRoute routeGet(std::string_view target);
PostRoute routePost(std::string_view target);

}  // namespace vyrn::handlers
