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
    EXPECT_EQ(VmsClient::fromSettings().getNxServerURL(), "https://127.0.0.1:7001/");
    db::createSetting("NxPort", "7443");
    EXPECT_EQ(VmsClient::fromSettings().getNxServerURL(), "https://127.0.0.1:7443/");

    testing::LogCapture capture;
    db::createSetting("nxstatus", "Connected");
    EXPECT_EQ(getLocalServerBuild(VmsClient::fromSettings()), "");
    EXPECT_TRUE(capture.contains("level=WARN msg=\"Could not determine NX server version\""));
    EXPECT_EQ(db::getSetting("nxstatus"), "Not Connected");

    db::createSetting("NxVersion", "6.1.1.42624");
    EXPECT_EQ(getLocalServerBuild(VmsClient::fromSettings()), "42624");
}

TEST_F(ClientSettingsTest, NoLoginWithoutCredentialsAndNoSessionLookupWhileNotConnected) {
    testing::LogCapture capture;
    testing::FakeVms fake;
    VmsClient vms = fake.client();
    EXPECT_EQ(vms.refreshBearerToken("", "pw"), "");
    EXPECT_EQ(vms.refreshBearerToken("admin", ""), "");
    EXPECT_TRUE(capture.lines().empty()) << "nothing is tried or logged";

    db::createSetting("nxstatus", "Not Connected");
    Session session = getSessionDetails(vms, "vms-token");
    EXPECT_TRUE(session.Username.empty());
    EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace vyrn::nx
