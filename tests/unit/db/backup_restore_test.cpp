// Backups, restores and purges of the database in var/backup: copies taken while others write are
// whole, a restore swaps in only a checked database while other threads keep using theirs, and a
// refused restore changes nothing.
#include "db/backup_restore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "db/backup_files.hpp"
#include "db/database.hpp"
#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "platform/time_text.hpp"
#include "support/log_capture.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class BackupRestore : public DbFixture {
protected:
    static fs::path backupDir() { return platform::programPaths().backupDir; }
    static void addGroup(const std::string& name) {
        Profile group;
        group.ProfileId = name;
        records::EventRulesJson member;
        member.ID = "d0000000-0000-4000-8000-000000000001";
        member.VyrnActivated = true;
        group.Rules = {member};
        createProfile(group);
    }
    static std::vector<std::string> groups() {
        std::vector<std::string> names;
        for (const auto& group : getProfiles()) names.push_back(group.ProfileId);
        return names;
    }
    // Rows of a table in the database file at `path`, read on a connection of its own.
    static std::int64_t rowsIn(const fs::path& path, const std::string& table) {
        auto opened = Database::open(sqliteFileUri(path.string()));
        EXPECT_TRUE(opened) << path;
        if (!opened) return -1;
        auto count = (*opened)->prepare("SELECT count(*) FROM " + table);
        EXPECT_TRUE(count && count->step() == Step::Row);
        return count ? count->integer(0) : -1;
    }
    // The one backup whose name starts with `prefix`.
    static fs::path onlyBackup(const std::string& prefix) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(backupDir())) {
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        }
        EXPECT_EQ(found.size(), 1u) << prefix;
        return found.empty() ? fs::path() : found.front();
    }
};

TEST_F(BackupRestore, BackupsAreWholeWhileAnotherThreadWrites) {
    fs::remove_all(backupDir());
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        while (!stop) createSetting("counter-" + std::to_string(written++ % 500), std::string(200, 'x'));
    });
    while (written < 20) std::this_thread::yield();
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 9h + 5min + 7s));
    ASSERT_TRUE(backupDatabase(clock).ok()) << "the directory is made when missing";
    const fs::path first =
        backupDir() / ("nxrules_backup_" + platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false) + ".db");
    EXPECT_TRUE(fs::is_regular_file(first));
    for (int i = 1; i <= 5; ++i) {
        const platform::ManualClock later(clock.wallNow() + std::chrono::seconds(i));
        ASSERT_TRUE(backupDatabase(later).ok());
    }
    stop = true;
    writer.join();
    EXPECT_GT(written.load(), 0);
    auto listed = getBackupFiles();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 6u) << "no partial file is listed";
    for (const auto& name : *listed) {
        EXPECT_TRUE(checkDatabaseFile((backupDir() / name).string(), {"settings", "profile", "rule"}).ok()) << name;
        EXPECT_GT(rowsIn(backupDir() / name, "settings"), 0) << name;
    }
    // A second backup in the same second replaces the first.
    ASSERT_TRUE(backupDatabase(clock).ok());
    EXPECT_EQ(getBackupFiles()->size(), 6u);
}

TEST_F(BackupRestore, RestorePutsTheBackupInPlaceAndKeepsThePreviousDatabase) {
    addGroup("Kept");
    ASSERT_TRUE(backupDatabase().ok());
    const std::string backup = onlyBackup("nxrules_backup_").filename().string();
    addGroup("Later");  // after the backup: in the write-ahead log, not yet in the file
    ASSERT_EQ(groups(), (std::vector<std::string>{"Kept", "Later"}));

    // Readers on other threads go on through the swap; none sees a closed or missing database.
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                (void)getProfiles();
                ++reads;
            }
        });
    }
    testing::LogCapture log;
    ASSERT_TRUE(restoreDatabase(backup).ok());
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(log.contains("Database restored successfully"));

    const fs::path preRestore = onlyBackup("pre_restore_backup_");
    EXPECT_EQ(rowsIn(preRestore, "profile"), 2) << "the group saved just before, from the log, is kept there";
    EXPECT_FALSE(fs::exists(fs::path(platform::programPaths().dbFile).concat(".restoring")));
    addGroup("AfterRestore");
    EXPECT_EQ(groups(), (std::vector<std::string>{"AfterRestore", "Kept"})) << "writes go to the restored file";
}

// The hold a restore takes waits for every connection in use, and lets a thread that holds one
// take more meanwhile instead of waiting for itself.
TEST_F(BackupRestore, TheExclusiveHoldWaitsForConnectionsInUse) {
    addGroup("Kept");
    auto prepared = handle().prepare("SELECT profileID FROM profile");
    ASSERT_TRUE(prepared);
    std::optional<Statement> outer(std::move(*prepared));
    ASSERT_EQ(outer->step(), Step::Row);
    // A hold asked for by a thread with a statement open would wait for itself: refused.
    EXPECT_FALSE(handle().exclusively([] { return platform::Status(); }).ok());
    std::atomic<bool> worked = false;
    std::thread restorer([&] {
        EXPECT_TRUE(handle()
                        .exclusively([&] {
                            worked = true;
                            return platform::Status();
                        })
                        .ok());
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(worked) << "ran while a statement was open";
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"})) << "the holder of a lease reads on";
    outer.reset();
    restorer.join();
    EXPECT_TRUE(worked);
}

TEST_F(BackupRestore, RefusedRestoresChangeNothing) {
    addGroup("Kept");
    std::ofstream(backupDir() / "notes.db") << "not a database, whatever the name says";
    {
        auto other = Database::open(sqliteFileUri((backupDir() / "other.db").string()));
        ASSERT_TRUE(other);
        ASSERT_TRUE((*other)->exec("CREATE TABLE photos (id INTEGER)").ok());
    }
    fs::create_directories(dir_.path() / "var" / "elsewhere");
    struct Case {
        std::string name;
        std::string message;
    };
    auto notFound = [&](const char* name) { return "backup file not found: " + (backupDir() / name).string(); };
    const Case cases[] = {
        {"missing.db", notFound("missing.db")},
        {"", notFound("")},
        {"..", notFound("..")},
        {"../nxrules.db", notFound("../nxrules.db")},
        {"notes.db", "failed to restore database: "},
        {"other.db", "failed to restore database: no table settings: not a database of this program"},
    };
    for (const auto& c : cases) {
        auto status = restoreDatabase(c.name);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().text().rfind(c.message, 0), 0u) << c.name << ": " << status.error().text();
    }
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
    addGroup("Still");
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept", "Still"}));
    EXPECT_FALSE(fs::exists(fs::path(platform::programPaths().dbFile).concat(".restoring")));
    for (const auto& entry : fs::directory_iterator(backupDir())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("pre_restore_backup_")) << "nothing was replaced";
    }
}

TEST_F(BackupRestore, PurgeRemovesEveryBackupFileAndNothingElse) {
    ASSERT_TRUE(backupDatabase().ok());
    std::ofstream(backupDir() / "copied-by-hand.db") << "x";
    std::ofstream(backupDir() / "readme.txt") << "x";
    fs::create_directories(backupDir() / "folder.db");
    testing::LogCapture log;
    ASSERT_TRUE(purgeBackups().ok());
    EXPECT_TRUE(log.contains("msg=\"Purged backup files\" deletedCount=2"));
    EXPECT_TRUE(getBackupFiles()->empty());
    EXPECT_TRUE(fs::exists(backupDir() / "readme.txt"));
    EXPECT_TRUE(fs::is_directory(backupDir() / "folder.db"));

    ASSERT_TRUE(purgeBackups().ok());
    EXPECT_TRUE(log.contains("deletedCount=0"));
    fs::remove_all(backupDir());
    auto missing = purgeBackups();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text().rfind("failed to read backup directory: ", 0), 0u);
}

}  // namespace
}  // namespace vyrn::db
