#include "db/settings.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "db/settings_keys.hpp"
#include "db_fixture.hpp"
#include "support/log_capture.hpp"

namespace vyrn::db {
namespace {

using SettingsTest = DbFixture;

std::int64_t rowIdOf(Database& db, std::string_view key) {
    auto stmt = db.prepare("SELECT ID FROM settings WHERE key = ?");
    stmt->bind(1, key);
    return stmt->step() == Step::Row ? stmt->integer(0) : -1;
}

TEST_F(SettingsTest, WritingAKeyAgainKeepsItsRow) {
    createSetting(database(), "rulePrefix", "first");
    createSetting(database(), "NxPort", "7001");
    auto id = rowIdOf(database(), "rulePrefix");
    createSetting(database(), "rulePrefix", "second");
    EXPECT_EQ(rowIdOf(database(), "rulePrefix"), id);
    EXPECT_EQ(getSetting(database(), "rulePrefix"), "second");
    auto count = database().prepare("SELECT COUNT(*) FROM settings WHERE key = 'rulePrefix'");
    ASSERT_EQ(count->step(), Step::Row);
    EXPECT_EQ(count->integer(0), 1);
}

TEST_F(SettingsTest, ConcurrentWritersOfANewKeyLeaveOneRow) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([this, i] {
            for (int k = 0; k < 20; ++k) createSetting(database(), "nxstatus", "value-" + std::to_string(i));
        });
    }
    for (auto& t : writers) t.join();
    auto count = database().prepare("SELECT COUNT(*) FROM settings WHERE key = 'nxstatus'");
    ASSERT_EQ(count->step(), Step::Row);
    EXPECT_EQ(count->integer(0), 1);
    EXPECT_EQ(getSetting(database(), "nxstatus").rfind("value-", 0), 0u);
}

TEST_F(SettingsTest, AbsentKeyReadsEmptyWithoutARecord) {
    testing::LogCapture capture;
    EXPECT_EQ(getSetting(database(), "HardwareID"), "");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SettingsTest, SealedKeysAreStoredSealed) {
    createSetting(database(), keys::kPassword, "s3cret");
    createSetting(database(), keys::kBearerToken, "vms-token");
    createSetting(database(), keys::kUsername, "admin");
    EXPECT_EQ(storedValue(keys::kUsername), "admin");
    for (auto key : {keys::kPassword, keys::kBearerToken}) {
        std::string stored = storedValue(key);
        EXPECT_EQ(stored.find("s3cret"), std::string::npos);
        EXPECT_EQ(stored.find("vms-token"), std::string::npos);
    }
    EXPECT_EQ(getSetting(database(), keys::kPassword), "s3cret");
    EXPECT_EQ(getSetting(database(), keys::kBearerToken), "vms-token");

    createSetting(database(), keys::kPassword, "");
    EXPECT_EQ(storedValue(keys::kPassword).size(), 40u);
    testing::LogCapture capture;
    EXPECT_EQ(getSetting(database(), keys::kPassword), "");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SettingsTest, DamagedOrForeignSealedValueReadsEmptyWithARecord) {
    createSetting(database(), keys::kPassword, "s3cret");
    createSetting(database(), keys::kUsername, "admin");
    std::string sealed = storedValue(keys::kPassword);

    struct Case {
        const char* name;
        std::string stored;
    };
    std::string altered = sealed;
    altered[16] = altered[16] == 'A' ? 'B' : 'A';
    const Case cases[] = {{"altered", altered}, {"not base64", "%%%"}, {"too short", "AAAA"}};
    for (const auto& c : cases) {
        auto update = database().prepare("UPDATE settings SET value = ? WHERE key = 'Password'");
        update->bind(1, c.stored);
        ASSERT_TRUE(update->run().ok());
        testing::LogCapture capture;
        EXPECT_EQ(getSetting(database(), keys::kPassword), "") << c.name;
        EXPECT_TRUE(capture.contains("level=ERROR msg=\"Password decryption failed\" err=")) << c.name;
        EXPECT_EQ(storedValue(keys::kPassword), c.stored) << "the stored value stays as it was";
        EXPECT_EQ(getSetting(database(), keys::kUsername), "admin");
    }

    // Sealed under another installation's seed.
    auto update = database().prepare("UPDATE settings SET value = ? WHERE key = 'Password'");
    update->bind(1, sealed);
    ASSERT_TRUE(update->run().ok());
    setKeySeedForTesting("ffffffff-ffff-ffff-ffff-ffffffffff");
    testing::LogCapture capture;
    EXPECT_EQ(getSetting(database(), keys::kPassword), "");
    EXPECT_TRUE(capture.contains("Password decryption failed"));
}

}  // namespace
}  // namespace vyrn::db
