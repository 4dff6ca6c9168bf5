#include "handlers/routes.hpp"

#include <gtest/gtest.h>

namespace vyrn::handlers {
namespace {

TEST(Routes, GetGoesToTheFirstMatchingRow) {
    struct Case {
        const char* target;
        GetRoute route;
    };
    const Case cases[] = {
        {"/api/v1/timers", GetRoute::ApiV1},
        {"/api/v1/", GetRoute::ApiV1},
        {"/api/v1", GetRoute::StaticFile},
        {"/servers.html", GetRoute::Servers},
        {"/servers.html?x", GetRoute::StaticHtml},
        {"/passwords.html", GetRoute::Passwords},
        {"/passwords.html?showThumbnails", GetRoute::PasswordsWithThumbnails},
        {"/passwords.html?showThumbnails=1", GetRoute::StaticHtml},
        {"/profiles.html?edit&name=x", GetRoute::Profiles},
        {"/profiles.htmlx", GetRoute::Profiles},
        {"/timers.html?new", GetRoute::Timers},
        {"/schedule.html", GetRoute::Schedule},
        {"/schedule.html?delete&id=S1", GetRoute::Schedule},
        {"/timer-status.html", GetRoute::TimerStatus},
        {"/logging-config.html", GetRoute::LoggingConfig},
        {"/logging-config.html?level=WARN", GetRoute::LoggingConfig},  // the records' level filter
        {"/logging-config.htmlx", GetRoute::StaticHtml},
        {"/schedule-status.html", GetRoute::ScheduleStatus},
        {"/schedule-status.html?x", GetRoute::StaticHtml},
        {"/status.html", GetRoute::Status},
        {"/status.html?tab=1", GetRoute::StaticHtml},
        {"/login.html", GetRoute::Login},
        {"/login.html?login", GetRoute::Login},
        {"/login.html?logout", GetRoute::Logout},
        {"/login.html?foo", GetRoute::StaticHtml},
        {"/lists.html", GetRoute::Lists},
        {"/", GetRoute::StaticHtml},
        {"/index.html", GetRoute::StaticHtml},
        {"/nosuch.html", GetRoute::StaticHtml},
        {"/css/vyrn.css", GetRoute::StaticFile},
        {"/css/vyrn.css?v=2", GetRoute::StaticFile},
        {"/memory-stats?pretty", GetRoute::StaticFile},
        {"", GetRoute::StaticFile},
    };
    for (const auto& c : cases) EXPECT_EQ(routeGet(c.target), c.route) << c.target;
}

TEST(Routes, PostGoesToTheFirstRowItsTargetContains) {
    struct Case {
        const char* target;
        PostRoute route;
    };
    const Case cases[] = {
        {"/profiles.html", PostRoute::Profiles},
        {"/timers.html?edit&name=a", PostRoute::Timers},
        {"/schedule.html", PostRoute::Schedule},
        {"/schedule-status.html", PostRoute::None},
        {"/status.html?x", PostRoute::Status},
        {"/logging-config.html", PostRoute::LoggingConfig},
        {"/login.html", PostRoute::Login},
        {"/login.html?login", PostRoute::Login},
        {"/api/v1/?callback", PostRoute::ApiV1},
        {"/x/profiles.html/api/v1/", PostRoute::Profiles},
        {"/", PostRoute::None},
        {"/index.html", PostRoute::None},
    };
    for (const auto& c : cases) EXPECT_EQ(routePost(c.target), c.route) << c.target;
}

}  // namespace
}  // namespace vyrn::handlers
