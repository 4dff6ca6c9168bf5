#include "db/settings.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "db/settings_keys.hpp"
#include "db_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::db {
namespace {

using SettingsTest = DbFixture;

std::int64_t rowIdOf(std::string_view key) {
    auto stmt = handle().prepare("SELECT ID FROM settings WHERE key = ?");
    stmt->bind(1, key);
    return stmt->step() == Step::Row ? stmt->integer(0) : -1;
}

TEST_F(SettingsTest, WritingAKeyAgainKeepsItsRow) {
    createSetting("rulePrefix", "first");
    createSetting("NxPort", "7001");
    auto id = rowIdOf("rulePrefix");
    createSetting("rulePrefix", "second");
    EXPECT_EQ(rowIdOf("rulePrefix"), id);
    EXPECT_EQ(getSetting("rulePrefix"), "second");
    auto count = handle().prepare("SELECT COUNT(*) FROM settings WHERE key = 'rulePrefix'");
    ASSERT_EQ(count->step(), Step::Row);
    EXPECT_EQ(count->integer(0), 1);
}

TEST_F(SettingsTest, ConcurrentWritersOfANewKeyLeaveOneRow) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([i] {
            for (int k = 0; k < 20; ++k) createSetting("nxstatus", "value-" + std::to_string(i));
        });
    }
    for (auto& t : writers) t.join();
    auto count = handle().prepare("SELECT COUNT(*) FROM settings WHERE key = 'nxstatus'");
    ASSERT_EQ(count->step(), Step::Row);
    EXPECT_EQ(count->integer(0), 1);
    EXPECT_EQ(getSetting("nxstatus").rfind("value-", 0), 0u);
}

TEST_F(SettingsTest, AbsentKeyReadsEmptyWithoutARecord) {
    testing::LogCapture capture;
    EXPECT_EQ(getSetting("HardwareID"), "");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SettingsTest, SealedKeysAreStoredSealed) {
    createSetting(keys::kPassword, "s3cret");
    createSetting(keys::kBearerToken, "vms-token");
    createSetting(keys::kUsername, "admin");
    EXPECT_EQ(storedValue(keys::kUsername), "admin");
    for (auto key : {keys::kPassword, keys::kBearerToken}) {
        std::string stored = storedValue(key);
        EXPECT_EQ(stored.find("s3cret"), std::string::npos);
        EXPECT_EQ(stored.find("vms-token"), std::string::npos);
    }
    EXPECT_EQ(getSetting(keys::kPassword), "s3cret");
    EXPECT_EQ(getSetting(keys::kBearerToken), "vms-token");

    createSetting(keys::kPassword, "");
    EXPECT_EQ(storedValue(keys::kPassword).size(), 40u);
    testing::LogCapture capture;
    EXPECT_EQ(getSetting(keys::kPassword), "");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SettingsTest, DamagedOrForeignSealedValueReadsEmptyWithARecord) {
    createSetting(keys::kPassword, "s3cret");
    createSetting(keys::kUsername, "admin");
    std::string sealed = storedValue(keys::kPassword);

    struct Case {
        const char* name;
        std::string stored;
    };
    std::string altered = sealed;
    altered[16] = altered[16] == 'A' ? 'B' : 'A';
    const Case cases[] = {{"altered", altered}, {"not base64", "%%%"}, {"too short", "AAAA"}};
    for (const auto& c : cases) {
        auto update = handle().prepare("UPDATE settings SET value = ? WHERE key = 'Password'");
        update->bind(1, c.stored);
        ASSERT_TRUE(update->run().ok());
        testing::LogCapture capture;
        EXPECT_EQ(getSetting(keys::kPassword), "") << c.name;
        EXPECT_TRUE(capture.contains("level=ERROR msg=\"Password decryption failed\" err=")) << c.name;
        EXPECT_EQ(storedValue(keys::kPassword), c.stored) << "the stored value stays as it was";
        EXPECT_EQ(getSetting(keys::kUsername), "admin");
    }

    // Sealed under another installation's seed.
    auto update = handle().prepare("UPDATE settings SET value = ? WHERE key = 'Password'");
    update->bind(1, sealed);
    ASSERT_TRUE(update->run().ok());
    setKeySeedForTesting("ffffffff-ffff-ffff-ffff-ffffffffff");
    testing::LogCapture capture;
    EXPECT_EQ(getSetting(keys::kPassword), "");
    EXPECT_TRUE(capture.contains("Password decryption failed"));
}

}  // namespace
}  // namespace vyrn::db
