// The route table's access rules, applied before any handler: what a visitor without a login and a
// peer elsewhere get from the rows that are not theirs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "handlers/request_handler.hpp"
#include "handlers/routes.hpp"
#include "support/fake_vms.hpp"
#include "unit/handlers/closed_services.hpp"

namespace vyrn::handlers {
namespace {

struct Case {
    const char* method;
    const char* target;
    const char* peer;
    int status;
    const char* location;  // empty: none
    const char* body;      // a text the answer holds; empty: the body is empty
};

// Answered with a fresh context in which nobody is logged in. Its database is closed and its VMS
// client records what it would have sent, so a handler that ran would fail the test or show.
http::HttpResponse answerVisitor(const Case& c, testing::FakeVms& vms) {
    http::HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    request.peerAddress = c.peer;
    http::HttpResponse response;
    ClosedServices services;
    RequestContext ctx(services.services(), {});
    ctx.useVms(vms.client(services.database()));
    answerRoute(response, request, ctx);
    return response;
}

// One request at least for every row that refuses somebody, so a new one is not left untried.
TEST(RouteAccess, EveryRowThatRefusesRefusesBeforeItsHandler) {
    const char* local = "127.0.0.1:5000";
    const char* foreign = "192.0.2.7:5000";
    const Case cases[] = {
        {"GET", "/api/v1/?thumbnail=cam", local, 401, "", ""},
        {"GET", "/api/v1/?eventrules&enable&id=G", local, 302, "/profiles.html", ""},
        {"GET", "/api/v1/?eventrules&create&id=G", local, 302, "/profiles.html", ""},
        {"GET", "/api/v1/?timers&enable&id=T", local, 302, "/timers.html", ""},
        {"GET", "/api/v1/?timers&create&id=T", local, 302, "/timers.html", ""},
        {"GET", "/api/v1/?schedule&enable&id=S", local, 302, "/schedule.html", ""},
        {"GET", "/api/v1/?preview&id=Night", local, 401, "", "to preview rule groups"},
        {"GET", "/api/v1/?callback", foreign, 403, "", ""},
        {"GET", "/api/v1/?timer&counter=5&ruleId=G1", foreign, 403, "", ""},
        {"POST", "/api/v1/?callback", foreign, 403, "", ""},
        {"GET", "/profiles.html?profile_name=Night&delete=Delete", local, 302, "/profiles.html", ""},
        {"GET", "/timers.html?delete&id=T", local, 302, "/timers.html", ""},
        {"GET", "/schedule.html?delete&id=S", local, 302, "/schedule.html", ""},
        // A form posted without a login gets its page, with the login prompt.
        {"POST", "/profiles.html", local, 200, "", "to manage rule groups"},
        {"POST", "/timers.html?edit&name=T", local, 200, "", "to manage timers"},
        {"POST", "/schedule.html", local, 200, "", "to manage schedules"},
        {"POST", "/logging-config.html", local, 302, "/status.html", ""},
    };
    std::set<const Route*> tried;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " from " + c.peer);
        const Route* route = findRoute(c.method, c.target);
        ASSERT_NE(route, nullptr);
        EXPECT_TRUE(route->access == Access::LoggedIn || route->access == Access::Loopback);
        tried.insert(route);
        testing::FakeVms vms;
        http::HttpResponse response = answerVisitor(c, vms);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.header("Location"), c.location);
        if (*c.body) {
            EXPECT_NE(response.body.find(c.body), std::string::npos);
            EXPECT_NE(response.body.find("Please Login"), std::string::npos);
        } else {
            EXPECT_TRUE(response.body.empty()) << response.body;
        }
        EXPECT_TRUE(vms.requests().empty());
    }
    for (const Route& route : routeTable()) {
        if (route.access == Access::LoggedIn || route.access == Access::Loopback) {
            EXPECT_TRUE(tried.contains(&route)) << route.method << " " << route.path << " is not tried";
        }
    }
}

TEST(RouteAccess, ThumbnailsOfAVisitorAreNeverCached) {
    testing::FakeVms vms;
    auto response = answerVisitor({"GET", "/api/v1/?thumbnail=cam", "127.0.0.1:5000", 401, "", ""}, vms);
    EXPECT_EQ(response.header("Cache-Control"), "no-store");
}

TEST(RouteAccess, MethodsWithoutRows) {
    struct MethodCase {
        const char* method;
        int status;
    };
    for (const auto& c : {MethodCase{"PUT", 501}, MethodCase{"DELETE", 501}, MethodCase{"HEAD", 405},
                          MethodCase{"OPTIONS", 405}, MethodCase{"PATCH", 405}}) {
        testing::FakeVms vms;
        auto response = answerVisitor({c.method, "/profiles.html", "127.0.0.1:5000", 0, "", ""}, vms);
        EXPECT_EQ(response.status, c.status) << c.method;
        EXPECT_TRUE(response.body.empty()) << c.method;
    }
}

}  // namespace
}  // namespace vyrn::handlers
