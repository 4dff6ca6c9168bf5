#include "nx/session.hpp"

#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "nx/local_server.hpp"
#include "nx/vms_client.hpp"
#include "support/fake_vms.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::nx {
namespace {

TEST(AdminCheck, FiveXNeedsTheAdminPermissionOnTheNamedEntry) {
    struct Case {
        const char* name;
        std::string users;
        std::string user;
        bool admin;
    };
    const Case cases[] = {
        {"listed admin", R"([{"id":"1","name":"admin","permissions":"GlobalAdminPermission"}])", "admin", true},
        {"flags joined", R"([{"name":"op","permissions":"GlobalViewArchivePermission|GlobalAdminPermission"}])", "op",
         true},
        {"owner flag", R"([{"name":"owner","permissions":"NoGlobalPermissions","isOwner":true}])", "owner", true},
        {"listed but not admin", R"([{"name":"viewer","permissions":"NoGlobalPermissions"}])", "viewer", false},
        {"case differs", R"([{"name":"Admin","permissions":"GlobalAdminPermission"}])", "admin", false},
        {"not listed", R"([{"name":"admin","permissions":"GlobalAdminPermission"}])", "other", false},
        {"empty list", "[]", "admin", false},
        {"not a list", R"({"name":"admin"})", "admin", false},
        {"garbage", "<html>", "admin", false},
        {"name of the wrong type", R"([{"name":7,"permissions":"GlobalAdminPermission"}])", "admin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(usersListNamesAdmin(c.users, c.user, false), c.admin) << c.name;
}

TEST(AdminCheck, SixXDecidesByGroup) {
    struct Case {
        const char* name;
        std::string users;
        bool admin;
    };
    const Case cases[] = {
        {"administrators", R"([{"name":"op","groupIds":["00000000-0000-0000-0000-100000000000"]}])", true},
        {"power users braced", R"([{"name":"op","groupIds":["{00000000-0000-0000-0000-100000000001}"]}])", true},
        {"viewers", R"([{"name":"op","groupIds":["00000000-0000-0000-0000-100000000003"]}])", false},
        {"no groups", R"([{"name":"op","permissions":"GlobalAdminPermission"}])", false},
        {"other user is admin",
         R"([{"name":"boss","groupIds":["00000000-0000-0000-0000-100000000000"]},{"name":"op"}])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(usersListNamesAdmin(c.users, "op", true), c.admin) << c.name;
}

using ClientSettingsTest = db::DbFixture;

TEST_F(ClientSettingsTest, BaseUrlVersionAndBuildComeFromTheSettings) {
    EXPECT_EQ(VmsClient::fromSettings(database()).getNxServerURL(), "https://127.0.0.1:7001/");
    db::createSetting(database(), "NxPort", "7443");
    EXPECT_EQ(VmsClient::fromSettings(database()).getNxServerURL(), "https://127.0.0.1:7443/");

    testing::LogCapture capture;
    db::createSetting(database(), "nxstatus", "Connected");
    EXPECT_EQ(getLocalServerBuild(VmsClient::fromSettings(database())), "");
    EXPECT_TRUE(capture.contains("level=WARN msg=\"Could not determine NX server version\""));
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");

    db::createSetting(database(), "NxVersion", "6.1.1.42624");
    EXPECT_EQ(getLocalServerBuild(VmsClient::fromSettings(database())), "42624");
}

TEST_F(ClientSettingsTest, NoLoginWithoutCredentialsAndNoSessionLookupWhileNotConnected) {
    testing::LogCapture capture;
    testing::FakeVms fake;
    VmsClient vms = fake.client(database());
    EXPECT_EQ(vms.refreshBearerToken("", "pw"), "");
    EXPECT_EQ(vms.refreshBearerToken("admin", ""), "");
    EXPECT_TRUE(capture.lines().empty()) << "nothing is tried or logged";

    db::createSetting(database(), "nxstatus", "Not Connected");
    Session session = getSessionDetails(vms, "vms-token");
    EXPECT_TRUE(session.Username.empty());
    EXPECT_TRUE(fake.requests().empty());
}

// A logout: the session is ended in the login API of the VMS's generation, as a resource whose
// absence or empty answer says nothing of the connection.
TEST_F(ClientSettingsTest, EndingASessionDeletesItAndCountsAnEndedOneAsEnded) {
    struct Case {
        const char* version;
        int status;  // 0: no answer
        bool ended;
        const char* endpoint;
    };
    const Case cases[] = {
        {"5.1.5.37133", 200, true, "/rest/v2/login/sessions/"},
        {"6.1.1.42624", 204, true, "/rest/v2/login/sessions/"},
        {"6.2.0.40000", 200, true, "/rest/v4/login/sessions/"},
        {"6.2.0.40000", 204, true, "/rest/v4/login/sessions/"},
        {"6.2.0.40000", 404, true, "/rest/v4/login/sessions/"},  // ended already
        {"6.2.0.40000", 500, false, "/rest/v4/login/sessions/"},
        {"6.2.0.40000", 403, false, "/rest/v4/login/sessions/"},
        {"6.2.0.40000", 0, false, "/rest/v4/login/sessions/"},
    };
    const std::string token = "vms-0123456789abcdef0123456789abcdef-Ab.c_d~e";
    for (const auto& c : cases) {
        db::createSetting(database(), "nxstatus", "Connected");
        testing::FakeVms fake;
        if (c.status != 0) fake.answerWith([&](const http::HttpsRequest&) { return testing::reply(c.status); });
        VmsSettings settings;
        settings.BearerToken = "service";
        settings.NxVersion = c.version;
        VmsClient vms = fake.client(database(), settings);
        testing::LogCapture capture(platform::LogLevel::Debug);
        auto ended = endSession(vms, token);
        std::string label = std::string(c.version) + " " + std::to_string(c.status);
        EXPECT_EQ(ended.ok(), c.ended) << label;
        if (!ended.ok()) {
            EXPECT_EQ(ended.error().text().find(token), std::string::npos) << label;
            EXPECT_NE(ended.error().text().find("failed to end the VMS session"), std::string::npos) << label;
        }
        ASSERT_EQ(fake.requests().size(), 1u) << label;
        EXPECT_EQ(fake.requests()[0].method, "DELETE") << label;
        EXPECT_EQ(fake.requests()[0].target, c.endpoint + token) << label;
        EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Connected") << label;
        for (const auto& line : capture.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

TEST_F(ClientSettingsTest, EndingASessionEncodesTheTokenAndNeverNamesTheCallersOwn) {
    testing::FakeVms fake;
    fake.answerWith([](const http::HttpsRequest&) { return testing::reply(200); });
    VmsSettings settings;
    settings.BearerToken = "service";
    settings.NxVersion = "6.2.0.40000";
    VmsClient vms = fake.client(database(), settings);
    for (const char* alias : {"", "-", "current"}) {
        EXPECT_FALSE(endSession(vms, alias).ok()) << alias;
    }
    EXPECT_TRUE(fake.requests().empty()) << "an alias would end the service account's session";

    ASSERT_TRUE(endSession(vms, "vms-x/../current?y#z").ok());
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].target, "/rest/v4/login/sessions/vms-x%2F..%2Fcurrent%3Fy%23z");
}

}  // namespace
}  // namespace vyrn::nx
