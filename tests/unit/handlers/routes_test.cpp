/*
 * Checks which handler a request's method and target select, without running a handler or opening
 * a connection. Tables pair a target with the function expected for it; a shared helper asks
 * findRoute for the row and compares its handler by address. The choice rests on three things
 * checked here: the method, the path as splitTarget cuts it from the target, and the keys of the
 * query. The last test leaves lookups aside and walks routeTable() itself, holding the fields of a
 * row against one another.
 */
#include "handlers/routes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "handlers/api_v1.hpp"
#include "handlers/device_pages.hpp"
#include "handlers/login.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/schedule_pages.hpp"
#include "handlers/static_pages.hpp"
#include "handlers/status_pages.hpp"
#include "handlers/timer_pages.hpp"

namespace vyrn::handlers {
namespace {

// One expectation: a target as a client would send it, query included, and the function its row
// must hold. Rows are told apart by handler alone, so two rows sharing a function, as the list and
// edit forms of a page might, look the same to these tests.
struct RouteCase {
    const char* target;
    Handler handler;
};

// The method is given once for a whole table. It is also put in front of the target in failure
// messages, because the same target, such as /login.html, is expected to reach different handlers
// for GET and POST.
void expectRoutes(const char* method, std::initializer_list<RouteCase> cases) {
    for (const auto& c : cases) {
        const Route* route = findRoute(method, c.target);
        // The next line dereferences the row, so a missing one has to stop here. The fatal check
        // returns from this helper only: the rest of this table is skipped, but the calling test
        // goes on to its next table.
        ASSERT_NE(route, nullptr) << method << " " << c.target;
        // Not fatal, so one run reports all the targets of a table that reach the wrong handler.
        EXPECT_EQ(route->handler, c.handler) << method << " " << c.target;
    }
}

// Where several keys are present, the order of the rows decides and not the order in the query:
// timer comes first in one target and last in another, and both reach handleTimerEntryGet. Words
// count only as whole keys in their exact case, so id=preview, id=enable_me and EventRules fall
// through to handleApiOtherGet.
TEST(Routes, GetGoesToTheFirstRowOfItsExactPath) {
    // Some pages are matched together with their query: /servers.html has its own handler, while
    // /servers.html?x falls back to the static HTML one. An empty query is still a query there,
    // which is why /login.html and /login.html? part ways.
    expectRoutes("GET", {
                            {"/api/v1/", handleApiOtherGet},
                            {"/api/v1/?timer=1&timers&enable&id=T1", handleTimerEntryGet},
                            {"/api/v1/?timers&enable&id=T1&timer", handleTimerEntryGet},
                            {"/api/v1/?eventrules&create&enable&id=G1", handleEventRulesGet},
                            {"/api/v1/?schedule&eventrules", handleEventRulesGet},
                            {"/api/v1/?callback&thumbnail=cam", handleThumbnailGet},
                            {"/api/v1/?timers=&id=T1", handleTimersApiGet},
                            {"/api/v1/?schedule&enable&id=S", handleScheduleApiGet},
                            {"/api/v1/?preview&id=Night", handleRuleGroupPreviewGet},
                            // An operation key before it in the table wins, as for the others.
                            {"/api/v1/?preview&eventrules&enable&id=Night", handleEventRulesGet},
                            {"/api/v1/?id=preview", handleApiOtherGet},
                            {"/api/v1/?callback", handleCallbackGet},
                            {"/api/v1/?id=enable_me", handleApiOtherGet},
                            {"/api/v1/?EventRules", handleApiOtherGet},
                            {"/api/v1/?timers&id=%zz", handleApiOtherGet},  // names nothing it can read
                            {"/api/v1", handleStaticFileGet},
                            {"/servers.html", handleServersGet},
                            {"/servers.html?x", handleStaticHTMLGet},
                            {"/passwords.html", handlePasswordsGet},
                            {"/passwords.html?showThumbnails", handlePasswordsWithThumbnailsGet},
                            {"/passwords.html?showThumbnails=1", handleStaticHTMLGet},
                            {"/profiles.html", handleProfilesGet},
                            {"/profiles.html?edit&name=x", handleProfilesGet},
                            {"/profiles.html?new&delete", handleProfilesGet},
                            {"/profiles.html?profile_name=Night&delete=Delete", handleProfilesDeleteGet},
                            {"/profiles.html?preview&name=Night", handleProfilesPreviewGet},
                            {"/profiles.html?edit&name=preview", handleProfilesGet},
                            {"/timers.html?new", handleTimersGet},
                            {"/timers.html?edit&name=delete_me", handleTimersGet},
                            {"/timers.html?delete&id=T", handleTimersDeleteGet},
                            {"/schedule.html", handleScheduleGet},
                            {"/schedule.html?delete&id=S1", handleScheduleDeleteGet},
                            {"/schedule.html?delete&id=%zz", handleScheduleDeleteGet},  // read as raw text
                            {"/schedule.html?preview&cron=0+0+*+*+*&skip=0", handleSchedulePreviewGet},
                            {"/schedule.html?preview&delete", handleSchedulePreviewGet},
                            {"/timer-status.html", handleTimerStatusGet},
                            {"/logging-config.html", handleLoggingConfigGet},
                            {"/logging-config.html?level=WARN", handleLoggingConfigGet},  // the records' filter
                            {"/logging-config.htmlx", handleStaticHTMLGet},
                            {"/schedule-status.html", handleScheduleStatusGet},
                            {"/schedule-status.html?x", handleStaticHTMLGet},
                            {"/status.html", handleStatusGet},
                            {"/status.html?tab=1", handleStaticHTMLGet},
                            {"/login.html", handleLoginGet},
                            {"/login.html?login", handleLoginGet},
                            {"/login.html?logout", handleLogoutGet},
                            {"/login.html?foo", handleStaticHTMLGet},
                            {"/login.html?", handleStaticHTMLGet},
                            {"/lists.html", handleListsGet},
                            {"/", handleStaticHTMLGet},
                            {"/index.html", handleStaticHTMLGet},
                            {"/nosuch.html", handleStaticHTMLGet},
                            {"/css/vyrn.css", handleStaticFileGet},
                            {"/css/vyrn.css?v=2", handleStaticFileGet},
                            {"/memory-stats?pretty", handleStaticFileGet},
                            {"", handleStaticFileGet},
                        });
}

// The paths match whole: a target that only begins with a page's path, or holds it further on, is
// that page no more. These answered as the page (GET: by prefix; POST: anywhere in the target).
TEST(Routes, APathMatchesOnlyWhole) {
    // A near miss lands on one of two fallbacks. In these cases a path with .html anywhere in it,
    // even /timers.html/x, goes to the static HTML handler, and the others go to the static file
    // handler. The query does not rescue a wrong path: eventrules&enable after /api/v1/x is not
    // looked at as an API request.
    expectRoutes("GET", {
                            {"/profiles.htmlx", handleStaticHTMLGet},
                            {"/profiles.html.bak", handleStaticHTMLGet},
                            {"/profiles.html#x", handleStaticHTMLGet},
                            {"/timers.html/x", handleStaticHTMLGet},
                            {"/schedule.html-old?new", handleStaticHTMLGet},
                            {"/api/v1/timers", handleStaticFileGet},
                            {"/api/v1/x?eventrules&enable&id=G", handleStaticFileGet},
                            {"/api/v1/x.html", handleStaticHTMLGet},
                        });
    // An unmatched POST still gets a row, the one holding handleNothingPosted, so findRoute does
    // not return null for it. The first target holds two known paths and equals neither.
    expectRoutes("POST", {
                             {"/x/profiles.html/api/v1/", handleNothingPosted},
                             {"/profiles.htmlx", handleNothingPosted},
                             {"/prefix/status.html", handleNothingPosted},
                             {"/login.html.x", handleNothingPosted},
                             {"/x/api/v1/?callback", handleNothingPosted},
                         });
}

// For the form pages the query plays no part: /profiles.html?delete=x is still the profiles form.
// Only under /api/v1/ does a key choose the handler, and a query that cannot be decoded, as with
// %zz, offers no key even though callback stands in it.
TEST(Routes, PostGoesToTheRowOfItsFormsPath) {
    expectRoutes("POST", {
                             {"/profiles.html", handleProfilesPost},
                             {"/profiles.html?delete=x", handleProfilesPost},
                             {"/timers.html?edit&name=a", handleTimersPost},
                             {"/schedule.html", handleSchedulePost},
                             {"/schedule-status.html", handleNothingPosted},
                             {"/timer-status.html", handleNothingPosted},
                             {"/status.html", handleStatusPost},
                             {"/status.html?x", handleStatusPost},
                             {"/logging-config.html", handleLoggingConfigPost},
                             {"/login.html", handleLoginPost},
                             {"/login.html?login", handleLoginPost},
                             {"/api/v1/?callback", handleCallbackPost},
                             {"/api/v1/?callback=1&x", handleCallbackPost},
                             {"/api/v1/", handleApiOtherPost},
                             {"/api/v1/?%zz&callback", handleApiOtherPost},
                             {"/", handleNothingPosted},
                             {"/index.html", handleNothingPosted},
                             {"/timelapse.html", handleNothingPosted},
                         });
}

// An absolute-form target (the host check has made sure it names this program) is routed by its
// path and query.
TEST(Routes, AbsoluteTargetsAreRoutedByTheirPath) {
    // The scheme is read in either case. In the last target the query follows the host directly,
    // so the path is empty and the callback key cannot lead to the API handler.
    expectRoutes("POST", {{"http://127.0.0.1:8080/api/v1/?callback", handleCallbackPost},
                          {"HTTP://localhost/profiles.html", handleProfilesPost},
                          {"http://127.0.0.1:8080?callback", handleNothingPosted}});
    // The colons inside the brackets of an IPv6 host must not be taken for the end of the host;
    // the path begins at the slash after the port.
    expectRoutes("GET", {{"http://[::1]:8080/timers.html?delete&id=T", handleTimersDeleteGet},
                         {"http://127.0.0.1:8080/status.html", handleStatusGet}});

    // hasQuery is expected on its own because the query text cannot tell /a? from /a: it is empty
    // for both, yet routing treats them differently.
    struct Case {
        const char* target;
        const char* path;
        const char* query;
        bool hasQuery;
    };
    // The first question mark splits the target, so /a?b?c gives the path /a and the query b?c. A
    // # is an ordinary character of the path. Text with neither a leading slash nor a scheme, such
    // as * or h/p, yields an empty path, which no page's path equals.
    const Case cases[] = {
        {"/a?b?c", "/a", "b?c", true},
        {"/a?", "/a", "", true},
        {"/a#b?c", "/a#b", "c", true},
        {"/a", "/a", "", false},
        {"", "", "", false},
        {"*", "", "", false},
        {"http://h/p?q", "/p", "q", true},
        {"http://h", "", "", false},
        {"http://h?q", "", "q", true},
        {"h/p", "", "", false},
    };
    for (const auto& c : cases) {
        TargetParts parts = splitTarget(c.target);
        EXPECT_EQ(parts.path, c.path) << c.target;
        EXPECT_EQ(parts.query, c.query) << c.target;
        EXPECT_EQ(parts.hasQuery, c.hasQuery) << c.target;
    }
}

// The path is one that has rows for both GET and POST, so a null result can only come from the
// method. Methods compare by exact case: get is not GET.
TEST(Routes, OnlyGetAndPostHaveRows) {
    for (const char* method : {"HEAD", "PUT", "DELETE", "OPTIONS", "get", ""}) {
        // Null is the answer to an unknown method only; an unknown path under GET or POST ends at
        // a fallback handler instead. Callers have to handle this null before using the row.
        EXPECT_EQ(findRoute(method, "/profiles.html"), nullptr) << method;
    }
}

// What each row says of itself holds together: a refusal exactly where a visitor is refused, and
// every POST changing something.
TEST(RouteTable, RowsAreWhole) {
    // The rows are taken from the table itself, so a newly added row is checked here without a new
    // case, while its targets still need cases in the tests above.
    for (const Route& route : routeTable()) {
        const std::string name = std::string(route.method) + " " + std::string(route.path);
        EXPECT_TRUE(route.method == "GET" || route.method == "POST") << name;
        // A target's path starts with a slash, so a row written as timers.html could not equal the
        // path of /timers.html.
        EXPECT_TRUE(route.path.starts_with('/')) << name;
        EXPECT_NE(route.handler, nullptr) << name;
        // A row can refuse in two ways, by naming a page to redirect to or by holding an answer of
        // its own.
        bool refuses = !route.refusal.redirectTo.empty() || route.refusal.answer != nullptr;
        // The comparison works in both directions: a LoggedIn row without a refusal fails, and so
        // does a row of another access that carries one.
        EXPECT_EQ(refuses, route.access == Access::LoggedIn) << name;
        // Both at once would leave open which one a visitor gets. Together with the check before
        // it, a LoggedIn row has exactly one of the two.
        EXPECT_FALSE(!route.refusal.redirectTo.empty() && route.refusal.answer != nullptr) << name;
        // The rule runs one way. A GET row may be marked as changing state or not, and nothing is
        // said of it here.
        if (route.method == "POST") {
            EXPECT_TRUE(route.changesState) << name;
        }
    }
}

}  // namespace
}  // namespace vyrn::handlers
