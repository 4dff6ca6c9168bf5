// The VMS client's request wrapper over a scripted transport: what each request carries, how the
// answers move "nxstatus", and the one re-login after a 401.
#include "nx/vms_client.hpp"

#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "nx/rule_api.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::nx {
namespace {

using testing::FakeVms;
using testing::reply;

std::string headerOf(const http::HttpsRequest& request, std::string_view name) {
    return http::findHeader(request.headers, name);
}

class VmsClientWrapper : public db::DbFixture {
protected:
    static VmsSettings settings(std::string token = "vms-token") {
        VmsSettings s;
        s.NxPort = "7443";
        s.BearerToken = std::move(token);
        s.NxVersion = "6.2.0";
        s.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
        s.Username = "svc";
        s.Password = "svc-Pass-1";
        return s;
    }
};

TEST_F(VmsClientWrapper, RequestsCarryTheTokenAndABodyTypeOnlyWhenTheyHaveABody) {
    FakeVms fake;
    fake.answerWith([](const http::HttpsRequest&) { return reply(200, "{}"); });
    VmsClient vms = fake.client(database(), settings());
    EXPECT_EQ(vms.getNxAPI("rest/v2/users"), "{}");
    vms.setNxAPI(vms.proxyPath("rest/v4/events/rules/r1"), R"({"enabled":false})", "PATCH");

    auto sent = fake.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].host, "127.0.0.1");
    EXPECT_EQ(sent[0].port, 7443);
    EXPECT_EQ(sent[0].target, "/rest/v2/users");
    EXPECT_EQ(headerOf(sent[0], "Authorization"), "Bearer vms-token");
    EXPECT_EQ(headerOf(sent[0], "Content-Type"), "");
    EXPECT_EQ(sent[1].target, "/proxy/https-insecure/{e3c2a1b0-0000-4000-8000-000000000001}/rest/v4/events/rules/r1");
    EXPECT_EQ(headerOf(sent[1], "Content-Type"), "application/json");
    EXPECT_EQ(sent[1].body, R"({"enabled":false})");
}

TEST_F(VmsClientWrapper, AnswersSetTheConnectionStatus) {
    struct Case {
        const char* name;
        std::string token;
        std::optional<int> status;  // none: no answer at all
        int wantStatus;
        bool wantBody;
        const char* wantNxStatus;
    };
    const Case cases[] = {
        {"200 with a token", "vms-token", 200, 200, true, "Connected"},
        {"200 without a token", "", 200, 200, true, "Not Connected"},
        {"204", "vms-token", 204, 204, false, "Not Connected"},
        {"500", "vms-token", 500, 500, false, "Not Connected"},
        {"no answer", "vms-token", std::nullopt, 0, false, "before"},
    };
    for (const auto& c : cases) {
        db::createSetting(database(), "nxstatus", "before");
        FakeVms fake;
        if (c.status) fake.answerWith([&](const http::HttpsRequest&) { return reply(*c.status, "x"); });
        auto answer = fake.client(database(), settings(c.token)).nxAPIRequest("rest/v2/users", "GET", {});
        EXPECT_EQ(answer.status, c.wantStatus) << c.name;
        EXPECT_EQ(answer.body.has_value(), c.wantBody) << c.name;
        EXPECT_EQ(db::getSetting(database(), "nxstatus"), c.wantNxStatus) << c.name;
    }
}

TEST_F(VmsClientWrapper, A401LogsInOnceAndRepeatsWithTheNewToken) {
    FakeVms fake;
    int refusals = 1;
    fake.answerWith([&](const http::HttpsRequest& request) {
        if (request.target == "/rest/v4/login/sessions") return reply(200, R"({"token":"vms-fresh"})");
        if (headerOf(request, "Authorization") == "Bearer vms-fresh" && refusals == 0) return reply(200, "[]");
        if (refusals > 0) --refusals;
        return reply(401);
    });
    VmsClient vms = fake.client(database(), settings("vms-stale"));
    auto answer = vms.nxAPIRequest("rest/v4/users", "GET", {});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(db::getSetting(database(), "BearerToken"), "vms-fresh") << "stored for the other operations";
    EXPECT_EQ(vms.settings().BearerToken, "vms-fresh");
    auto sent = fake.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].body, R"({"password":"svc-Pass-1","username":"svc"})");
    EXPECT_EQ(headerOf(sent[1], "Authorization"), "") << "the login carries no token";

    // Refused again right after a login: no third attempt.
    FakeVms stubborn;
    stubborn.answerWith([](const http::HttpsRequest& request) {
        return request.target == "/rest/v4/login/sessions" ? reply(200, R"({"token":"vms-fresh"})") : reply(401);
    });
    testing::LogCapture log;
    auto refused = stubborn.client(database(), settings()).nxAPIRequest("rest/v4/users", "GET", {});
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(stubborn.requests().size(), 3u);
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
    EXPECT_FALSE(log.contains("svc-Pass-1"));
}

TEST_F(VmsClientWrapper, GatesAndEndpointsFollowTheSnapshotsVersionWithoutAsking) {
    struct Case {
        const char* version;
        bool legacy;
        bool legacySoftTrigger;
        const char* sessions;
    };
    const Case cases[] = {
        {"5.1.5.39242", true, true, "rest/v2/login/sessions"},
        {"6.1.1", false, true, "rest/v2/login/sessions"},
        {"6.1.2.42957", false, false, "rest/v2/login/sessions"},
        {"6.2.0", false, false, "rest/v4/login/sessions"},
    };
    for (const auto& c : cases) {
        FakeVms fake;
        VmsSettings s = settings();
        s.NxVersion = c.version;
        VmsClient vms = fake.client(database(), s);
        EXPECT_EQ(vms.rules().name(), c.legacy ? "Legacy" : "Modern") << c.version;
        EXPECT_EQ(vms.softTriggerRules().name(), c.legacySoftTrigger ? "Legacy" : "Modern") << c.version;
        EXPECT_EQ(vms.getLoginSessionsEndpoint(), c.sessions) << c.version;
        EXPECT_TRUE(fake.requests().empty()) << c.version;
    }
    FakeVms fake;
    VmsSettings s = settings();
    s.NxPort = "70001";
    testing::LogCapture log;
    EXPECT_EQ(fake.client(database(), s).nxAPIRequest("rest/v2/users", "GET", {}).status, 0);
    EXPECT_TRUE(fake.requests().empty()) << "a port out of range sends nothing";
    EXPECT_TRUE(log.contains("msg=\"Failed to create request\""));
}

}  // namespace
}  // namespace vyrn::nx
