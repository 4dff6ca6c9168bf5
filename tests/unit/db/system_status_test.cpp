#include "db/system_status.hpp"

#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "db_fixture.hpp"
#include "platform/build_info.hpp"
#include "support/log_capture.hpp"

namespace vyrn::db {
namespace {

using SystemStatusTest = DbFixture;

TEST_F(SystemStatusTest, DebugIsEnabledOnlyForTrueAndDebug) {
    struct Case {
        std::string value;
        bool enabled;
    };
    for (const Case& c : {Case{"true", true}, Case{"debug", true}, Case{"TRUE", false}, Case{"false", false},
                          Case{"warn", false}, Case{"", false}}) {
        createSetting(database(), "debug", c.value);
        EXPECT_EQ(isDebugEnabled(database()), c.enabled) << c.value;
    }
}

TEST_F(SystemStatusTest, DebugMigrationOnlyFillsAMissingRow) {
    writeConfig(R"({"debug":"true"})");
    createSetting(database(), "debug", "");
    migrateDebugSetting(database());
    EXPECT_EQ(storedValue("debug"), "") << "an existing row, even empty, is left alone";

    dbExec(database(), "DELETE FROM settings WHERE key = 'debug'");
    testing::LogCapture capture(platform::LogLevel::Info);
    migrateDebugSetting(database());
    EXPECT_EQ(storedValue("debug"), "true");
    EXPECT_TRUE(capture.contains("Migrated debug setting from config.json"));
}

TEST_F(SystemStatusTest, SnapshotCarriesSettingsEvenWhenTheBackupsCannotBeListed) {
    createSetting(database(), "Username", "op");
    createSetting(database(), "Password", "pw");
    createSetting(database(), "Port", "9000");
    createSetting(database(), "rulePrefix", "Door");
    // A file where the backup directory belongs: the directory can be neither made nor read.
    std::filesystem::remove_all(dir_.path() / "var" / "backup");
    std::ofstream(dir_.path() / "var" / "backup") << "in the way";

    testing::LogCapture capture;
    systemStatus status = getSystemDb(database());
    EXPECT_TRUE(capture.contains("Failed to get backup files"));
    EXPECT_TRUE(status.BackupFiles.empty());
    EXPECT_EQ(status.NxUsername, "op");
    EXPECT_EQ(status.NxPassword, "pw");
    EXPECT_EQ(status.VYRNPort, "9000");
    EXPECT_EQ(status.RuleFilter, "Door");
    EXPECT_EQ(status.VyrnVersion, "v0.6.6-beta-" + std::string(platform::kBuildOsWord) + "-amd64 / 2026-04-29");
}

TEST_F(SystemStatusTest, BackupsAreListedNewestFirst) {
    auto backups = dir_.path() / "var" / "backup";
    auto now = std::filesystem::file_time_type::clock::now();
    const char* names[] = {"old.db", "newest.db", "middle.db"};
    int ageHours[] = {48, 0, 24};
    for (int i = 0; i < 3; ++i) {
        std::ofstream(backups / names[i]) << "x";
        std::filesystem::last_write_time(backups / names[i], now - std::chrono::hours(ageHours[i]));
    }
    std::ofstream(backups / "notes.txt") << "x";
    std::filesystem::create_directories(backups / "folder.db");
    EXPECT_EQ(getSystemDb(database()).BackupFiles, (std::vector<std::string>{"newest.db", "middle.db", "old.db"}));
}

}  // namespace
}  // namespace vyrn::db
