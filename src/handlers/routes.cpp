#include "handlers/routes.hpp"

namespace vyrn::handlers {

GetRoute routeGet(std::string_view t) {
    if (t.starts_with("/api/v1/")) return GetRoute::ApiV1;
    if (t == "/servers.html") return GetRoute::Servers;
    if (t == "/passwords.html") return GetRoute::Passwords;
    if (t == "/passwords.html?showThumbnails") return GetRoute::PasswordsWithThumbnails;
    if (t.starts_with("/profiles.html")) return GetRoute::Profiles;
    if (t.starts_with("/timers.html")) return GetRoute::Timers;
    if (t.starts_with("/schedule.html")) return GetRoute::Schedule;
    if (t == "/timer-status.html") return GetRoute::TimerStatus;
    if (t == "/logging-config.html" || t.starts_with("/logging-config.html?")) return GetRoute::LoggingConfig;
    if (t == "/schedule-status.html") return GetRoute::ScheduleStatus;
    if (t == "/status.html") return GetRoute::Status;
    if (t == "/login.html?login" || t == "/login.html") return GetRoute::Login;
    if (t == "/login.html?logout") return GetRoute::Logout;
    if (t == "/lists.html") return GetRoute::Lists;
    if (t.find(".html") != std::string_view::npos || t == "/") return GetRoute::StaticHtml;
    return GetRoute::StaticFile;
}

PostRoute routePost(std::string_view t) {
    auto has = [&](std::string_view text) { return t.find(text) != std::string_view::npos; };
    if (has("/profiles.html")) return PostRoute::Profiles;
    if (has("/timers.html")) return PostRoute::Timers;
    if (has("/schedule.html")) return PostRoute::Schedule;
    if (has("/status.html")) return PostRoute::Status;
    if (has("/logging-config.html")) return PostRoute::LoggingConfig;
    if (has("/login.html")) return PostRoute::Login;
    if (has("/api/v1/")) return PostRoute::ApiV1;
    return PostRoute::None;
}

}  // namespace vyrn::handlers
