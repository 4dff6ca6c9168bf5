#include "handlers/routes.hpp"

#include "handlers/api_v1.hpp"
#include "handlers/device_pages.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/profile_model.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/schedule_model.hpp"
#include "handlers/schedule_pages.hpp"
#include "handlers/static_pages.hpp"
#include "handlers/status_pages.hpp"
#include "handlers/timer_model.hpp"
#include "handlers/timer_pages.hpp"

namespace vyrn::handlers {

namespace {

// The family selectors' choices that have rows of their own.
bool isProfilesPreview(std::string_view target) { return selectProfilesGet(target) == ProfilesGet::Preview; }
bool isProfilesDelete(std::string_view target) { return selectProfilesGet(target) == ProfilesGet::Delete; }
bool isTimersDelete(std::string_view target) { return selectTimersGet(target) == TimersGet::Delete; }
bool isSchedulePreview(std::string_view target) { return selectScheduleGet(target) == ScheduleGet::Preview; }
bool isScheduleDelete(std::string_view target) { return selectScheduleGet(target) == ScheduleGet::Delete; }

using Q = QueryTest;
constexpr bool kChanges = true;
constexpr bool kReads = false;

// A page's path matches with or without a query only where its links and forms add one: the pages
// that read their query, the API and the forms' posts. The others answer only their address
// exactly, as they always have (a query there names a page template that does not exist).
constexpr Route kRoutes[] = {
    // The automation API: the first of its keys present picks the operation.
    {"GET", "/api/v1/", Q::key("thumbnail"), handleThumbnailGet, kReads, Access::LoggedIn,
     Refusal::by(refuseThumbnail)},
    {"GET", "/api/v1/", Q::key("eventrules"), handleEventRulesGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/profiles.html")},
    {"GET", "/api/v1/", Q::key("callback"), handleCallbackGet, kChanges, Access::Loopback},
    {"GET", "/api/v1/", Q::key("timer"), handleTimerEntryGet, kChanges, Access::Loopback},
    {"GET", "/api/v1/", Q::key("timers"), handleTimersApiGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/timers.html")},
    {"GET", "/api/v1/", Q::key("schedule"), handleScheduleApiGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/schedule.html")},
    {"GET", "/api/v1/", Q::key("preview"), handleRuleGroupPreviewGet, kReads, Access::LoggedIn,
     Refusal::by(refuseRuleGroupPreview)},
    {"GET", "/api/v1/", Q::any(), handleApiOtherGet, kReads, Access::Anyone},

    {"GET", "/servers.html", Q::none(), handleServersGet, kReads, Access::Anyone},
    {"GET", "/passwords.html", Q::none(), handlePasswordsGet, kReads, Access::VisitorView},
    {"GET", "/passwords.html", Q::exactly("showThumbnails"), handlePasswordsWithThumbnailsGet, kReads,
     Access::VisitorView},
    {"GET", "/profiles.html", Q::where(isProfilesPreview), handleProfilesPreviewGet, kReads, Access::VisitorView},
    {"GET", "/profiles.html", Q::where(isProfilesDelete), handleProfilesDeleteGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/profiles.html")},
    {"GET", "/profiles.html", Q::any(), handleProfilesGet, kReads, Access::VisitorView},
    {"GET", "/timers.html", Q::where(isTimersDelete), handleTimersDeleteGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/timers.html")},
    {"GET", "/timers.html", Q::any(), handleTimersGet, kReads, Access::VisitorView},
    {"GET", "/schedule.html", Q::where(isSchedulePreview), handleSchedulePreviewGet, kReads, Access::VisitorView},
    {"GET", "/schedule.html", Q::where(isScheduleDelete), handleScheduleDeleteGet, kChanges, Access::LoggedIn,
     Refusal::redirect("/schedule.html")},
    {"GET", "/schedule.html", Q::any(), handleScheduleGet, kReads, Access::VisitorView},
    {"GET", "/timer-status.html", Q::none(), handleTimerStatusGet, kReads, Access::VisitorView},
    {"GET", "/logging-config.html", Q::any(), handleLoggingConfigGet, kReads, Access::VisitorView},
    {"GET", "/schedule-status.html", Q::none(), handleScheduleStatusGet, kReads, Access::VisitorView},
    {"GET", "/status.html", Q::none(), handleStatusGet, kReads, Access::VisitorView},
    {"GET", "/login.html", Q::none(), handleLoginGet, kReads, Access::Anyone},
    {"GET", "/login.html", Q::exactly("login"), handleLoginGet, kReads, Access::Anyone},
    // Logout ends the VMS session: another site's link must not log the administrator out.
    {"GET", "/login.html", Q::exactly("logout"), handleLogoutGet, kChanges, Access::Anyone},
    {"GET", "/lists.html", Q::none(), handleListsGet, kReads, Access::VisitorView},

    // The forms post to their page's address, the login form with the query it was opened with.
    {"POST", "/profiles.html", Q::any(), handleProfilesPost, kChanges, Access::LoggedIn,
     Refusal::by(handleProfilesGet)},
    {"POST", "/timers.html", Q::any(), handleTimersPost, kChanges, Access::LoggedIn, Refusal::by(handleTimersGet)},
    {"POST", "/schedule.html", Q::any(), handleSchedulePost, kChanges, Access::LoggedIn,
     Refusal::by(handleScheduleGet)},
    // A visitor may set up the connection of a fresh installation (statusAccess).
    {"POST", "/status.html", Q::any(), handleStatusPost, kChanges, Access::VisitorView},
    {"POST", "/logging-config.html", Q::any(), handleLoggingConfigPost, kChanges, Access::LoggedIn,
     Refusal::redirect("/status.html")},
    {"POST", "/login.html", Q::any(), handleLoginPost, kChanges, Access::Anyone},
    {"POST", "/api/v1/", Q::key("callback"), handleCallbackPost, kChanges, Access::Loopback},
    {"POST", "/api/v1/", Q::any(), handleApiOtherPost, kChanges, Access::Anyone},
};

// The answers of the targets no row names.
constexpr Route kStaticPage{"GET", "", Q::any(), handleStaticHTMLGet, kReads, Access::Anyone};
constexpr Route kStaticFile{"GET", "", Q::any(), handleStaticFileGet, kReads, Access::Anyone};
constexpr Route kNothingPosted{"POST", "", Q::any(), handleNothingPosted, kChanges, Access::Anyone};

}  // namespace

TargetParts splitTarget(std::string_view target) {
    if (!target.starts_with('/')) {
        // The absolute form: the path starts at the first "/" after the authority.
        auto scheme = target.find("://");
        auto path = scheme == std::string_view::npos ? std::string_view::npos : target.find_first_of("/?", scheme + 3);
        target = path == std::string_view::npos ? std::string_view() : target.substr(path);
    }
    TargetParts parts;
    auto mark = target.find('?');
    parts.path = target.substr(0, mark);
    if (mark != std::string_view::npos) {
        parts.hasQuery = true;
        parts.query = target.substr(mark + 1);
    }
    return parts;
}

bool QueryTest::matches(std::string_view target, const TargetParts& parts) const {
    switch (kind_) {
        case Kind::None: return !parts.hasQuery;
        case Kind::Any: return true;
        case Kind::Exactly: return parts.hasQuery && parts.query == text_;
        case Kind::Key: {
            auto query = parseQuery(target);
            return query && query->contains(std::string(text_));
        }
        case Kind::Where: return test_(target);
    }
    return false;
}

std::span<const Route> routeTable() { return kRoutes; }

const Route* findRoute(std::string_view method, std::string_view target) {
    if (method != "GET" && method != "POST") return nullptr;
    const TargetParts parts = splitTarget(target);
    for (const Route& route : kRoutes) {
        if (route.method == method && route.path == parts.path && route.query.matches(target, parts)) return &route;
    }
    if (method == "POST") return &kNothingPosted;
    if (target.find(".html") != std::string_view::npos || target == "/") return &kStaticPage;
    return &kStaticFile;
}

}  // namespace vyrn::handlers
