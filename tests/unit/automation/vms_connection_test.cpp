// Taking up a new VMS account against a scripted VMS: what is cleared and stored, and that the
// administrator check asks in the form of the generation the identity revealed.
#include "automation/vms_connection.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "support/fake_vms.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::automation {
namespace {

constexpr const char* kAdministrators = "{00000000-0000-0000-0000-100000000000}";

class NewConnection : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        db::createSetting(database(), db::keys::kBearerToken, "vms-old-token");
        db::createSetting(database(), db::keys::kUsername, "admin");
        db::createSetting(database(), db::keys::kNxVersion, "");
    }

    // Each client of the settings as they are stored when it is made, as the program's are.
    VmsClientFactory factory() {
        return [this] { return fake_.client(database(), nx::readVmsSettings(database())); };
    }

    // The identity of a 6.2 server; its users as `users` (the 6.x form lists the groups).
    void answer(const std::string& users) {
        fake_.answerWith([users](const http::HttpsRequest& request) {
            if (request.target.find("servers/this/info") != std::string::npos) {
                return testing::reply(200, R"({"id":"{e3c2a1b0-0000-4000-8000-00000000abcd}","version":"6.2.0.42"})");
            }
            return testing::reply(200, users);
        });
    }

    testing::FakeVms fake_;
};

TEST_F(NewConnection, ClearsTheOldTokenStoresTheIdentityAndAsksInItsGeneration) {
    answer(std::string(R"([{"id":"{u1}","name":"admin","groupIds":[")") + kAdministrators + R"("]}])");
    EXPECT_TRUE(adoptNewConnection(database(), factory()));
    EXPECT_EQ(db::getSetting(database(), db::keys::kBearerToken), "");
    EXPECT_EQ(db::getSetting(database(), db::keys::kHardwareID), "e3c2a1b0-0000-4000-8000-00000000abcd");
    EXPECT_EQ(db::getSetting(database(), db::keys::kNxVersion), "6.2.0.42");
    auto requests = fake_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].target.find("servers/this/info"), std::string::npos);
    // A client made before the version was known would ask the 5.x way (by permission).
    EXPECT_NE(requests[1].target.find("users?_with=id,name,groupIds"), std::string::npos) << requests[1].target;
}

TEST_F(NewConnection, AnAccountOutsideTheAdministratorsIsRefused) {
    answer(R"([{"id":"{u1}","name":"admin","groupIds":["{00000000-0000-0000-0000-200000000000}"]}])");
    EXPECT_FALSE(adoptNewConnection(database(), factory()));
    EXPECT_EQ(db::getSetting(database(), db::keys::kBearerToken), "");
}

}  // namespace
}  // namespace vyrn::automation
