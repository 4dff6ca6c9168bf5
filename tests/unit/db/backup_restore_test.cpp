// Backups, restores and purges of the database in var/backup: copies taken while others write are
// whole, a restore swaps in only a checked database while other threads keep using theirs, a
// refused restore changes nothing, and backups and restores asked for at once take turns.
#include "db/backup_restore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "db/backup_files.hpp"
#include "db/database.hpp"
#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "db/system_status.hpp"
#include "platform/sync.hpp"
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
    void addGroup(const std::string& name) {
        Profile group;
        group.ProfileId = name;
        records::EventRulesJson member;
        member.ID = "d0000000-0000-4000-8000-000000000001";
        member.VyrnActivated = true;
        group.Rules = {member};
        createProfile(database(), group);
    }
    std::vector<std::string> groups() {
        std::vector<std::string> names;
        for (const auto& group : getProfiles(database())) names.push_back(group.ProfileId);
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
    // The marker setting and the number of filler rows of the database at `path`, or of the open
    // database when no path is given; each must pass the full integrity check.
    using Content = std::pair<std::string, std::int64_t>;
    Content contentOf(const fs::path& path = {}) {
        std::unique_ptr<Database> own;
        Database* database = &DbFixture::database();
        if (!path.empty()) {
            auto opened = Database::open(sqliteFileUri(path.string()));
            EXPECT_TRUE(opened) << path;
            if (!opened) return {};
            own = std::move(*opened);
            database = own.get();
        }
        auto check = database->prepare("PRAGMA integrity_check");
        EXPECT_TRUE(check && check->step() == Step::Row && check->text(0) == "ok")
            << path << ": " << (check ? check->text(0) : check.error().text());
        auto marker = database->prepare("SELECT value FROM settings WHERE key = 'marker'");
        auto rows = database->prepare("SELECT count(*) FROM settings WHERE key LIKE 'filler-%'");
        if (!marker || marker->step() != Step::Row || !rows || rows->step() != Step::Row) {
            ADD_FAILURE() << path << ": no marker";
            return {};
        }
        return {marker->text(0), rows->integer(0)};
    }
    // A database of `rows` filler rows of 400 bytes (enough that a copy takes a while), marked.
    Content fill(const std::string& marker, int rows) {
        createSetting(database(), "marker", marker);
        dbExec(database(), "DELETE FROM settings WHERE key LIKE 'filler-%'");
        dbExec(database(),
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                   ") INSERT INTO settings (key, value) SELECT 'filler-' || i, printf('%.400c', 'f') FROM n");
        return {marker, rows};
    }
    static std::string stampOf(const platform::Clock& clock) {
        return platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false);
    }
    // The work's outcome; a work that does not end within the bound ends the test program, since
    // its thread cannot be got back.
    static platform::Status outcome(std::future<platform::Status>& work, const char* what) {
        if (work.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << what << " did not end within 60 s";
            std::fprintf(stderr, "%s did not end within 60 s\n", what);
            std::abort();
        }
        return work.get();
    }
    static std::vector<std::string> namesIn(const fs::path& directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static fs::path varDir() { return platform::programPaths().dbFile.parent_path(); }
    // Files beside the database other than the database and its log files.
    static std::vector<std::string> temporariesBesideTheDatabase() {
        std::vector<std::string> found;
        for (const auto& name : namesIn(varDir())) {
            if (name != "nxrules.db" && name != "nxrules.db-wal" && name != "nxrules.db-shm" && name != "backup" &&
                name != "elsewhere") {
                found.push_back(name);
            }
        }
        return found;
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
        while (!stop) createSetting(database(), "counter-" + std::to_string(written++ % 500), std::string(200, 'x'));
    });
    while (written < 20) std::this_thread::yield();
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 9h + 5min + 7s));
    ASSERT_TRUE(backupDatabase(database(), clock).ok()) << "the directory is made when missing";
    const fs::path first =
        backupDir() / ("nxrules_backup_" + platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false) + ".db");
    EXPECT_TRUE(fs::is_regular_file(first));
    for (int i = 1; i <= 5; ++i) {
        const platform::ManualClock later(clock.wallNow() + std::chrono::seconds(i));
        ASSERT_TRUE(backupDatabase(database(), later).ok());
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
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    EXPECT_EQ(getBackupFiles()->size(), 6u);
}

TEST_F(BackupRestore, RestorePutsTheBackupInPlaceAndKeepsThePreviousDatabase) {
    addGroup("Kept");
    ASSERT_TRUE(backupDatabase(database()).ok());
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
                (void)getProfiles(database());
                ++reads;
            }
        });
    }
    testing::LogCapture log;
    ASSERT_TRUE(restoreDatabase(database(), backup).ok());
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(log.contains("Database restored successfully"));

    const fs::path preRestore = onlyBackup("pre_restore_backup_");
    EXPECT_EQ(rowsIn(preRestore, "profile"), 2) << "the group saved just before, from the log, is kept there";
    EXPECT_EQ(temporariesBesideTheDatabase(), std::vector<std::string>{});
    addGroup("AfterRestore");
    EXPECT_EQ(groups(), (std::vector<std::string>{"AfterRestore", "Kept"})) << "writes go to the restored file";
}

// Two restores in one second (a double click) keep a pre-restore copy each: the first holds the
// database from before both, which exists nowhere else.
TEST_F(BackupRestore, RestoresInOneSecondKeepEveryPreRestoreCopy) {
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 12h));
    addGroup("Kept");
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    const std::string backup = "nxrules_backup_" + stampOf(clock) + ".db";
    addGroup("OnlyHere");

    ASSERT_TRUE(restoreDatabase(database(), backup, clock).ok());
    ASSERT_TRUE(restoreDatabase(database(), backup, clock).ok());

    const fs::path first = backupDir() / ("pre_restore_backup_" + stampOf(clock) + ".db");
    const fs::path second = backupDir() / ("pre_restore_backup_" + stampOf(clock) + "_2.db");
    EXPECT_EQ(rowsIn(first, "profile"), 2) << "the database from before both restores";
    EXPECT_EQ(rowsIn(second, "profile"), 1);
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
}

// The hold a restore takes waits for every connection in use, and lets a thread that holds one
// take more meanwhile instead of waiting for itself.
TEST_F(BackupRestore, TheExclusiveHoldWaitsForConnectionsInUse) {
    addGroup("Kept");
    auto prepared = database().prepare("SELECT profileID FROM profile");
    ASSERT_TRUE(prepared);
    std::optional<Statement> outer(std::move(*prepared));
    ASSERT_EQ(outer->step(), Step::Row);
    // A hold asked for by a thread with a statement open would wait for itself: refused.
    EXPECT_FALSE(database().exclusively([] { return platform::Status(); }).ok());
    std::atomic<bool> worked = false;
    std::thread restorer([&] {
        EXPECT_TRUE(database()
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
        auto status = restoreDatabase(database(), c.name);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().text().rfind(c.message, 0), 0u) << c.name << ": " << status.error().text();
    }
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept"}));
    addGroup("Still");
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept", "Still"}));
    EXPECT_EQ(temporariesBesideTheDatabase(), std::vector<std::string>{});
    for (const auto& entry : fs::directory_iterator(backupDir())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("pre_restore_backup_")) << "nothing was replaced";
    }
}

// Names that are no plain file name are refused even where a good backup lies under them: on
// Linux inside the backup directory ("D:x.db" is a name like any other there), on Windows where
// the join leads ("Z:x.db" is x.db in the current directory of drive Z:, "x.db:s" a stream of x.db).
TEST_F(BackupRestore, NamesThatAreNoPlainFileNameAreRefusedWhereverTheyLead) {
    addGroup("Kept");
    ASSERT_TRUE(backupDatabase(database()).ok());
    const fs::path good = onlyBackup("nxrules_backup_");
    // A current directory of its own, so that a name with a drive of its own finds a backup there.
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path previousDirectory = fs::current_path();
    fs::current_path(elsewhere);
    fs::copy_file(good, elsewhere / "x.db");
    const std::string drive = fs::current_path().root_name().string();  // "Z:" on Windows, "" elsewhere
    addGroup("AfterBackup");

    const std::vector<std::string> names = {
        (drive.empty() ? "D" : drive.substr(0, 1)) + ":x.db",
        "x.db:stream",
        good.filename().string() + ":",
        "x.db.",
        "x.db ",
        "NUL.db",
        "com1",
        "x\x01.db",
        "x|y.db",
        "x?.db",
    };
    for (const auto& name : names) {
        // Where the program would look if it joined the name on: filled with a good backup wherever
        // this platform lets a file be made under it.
        std::error_code ignored;
        fs::copy_file(good, backupDir() / name, fs::copy_options::skip_existing, ignored);

        testing::LogCapture log;
        auto status = restoreDatabase(database(), name);

        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(), "backup file not found: " + (backupDir() / "").string() + name);
        EXPECT_FALSE(log.contains("Database restored successfully")) << name;
    }
    fs::current_path(previousDirectory);
    EXPECT_EQ(groups(), (std::vector<std::string>{"AfterBackup", "Kept"})) << "nothing was restored";
    for (const auto& entry : fs::directory_iterator(backupDir())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("pre_restore_backup_")) << "nothing was replaced";
    }
}

// Two restores of different backups at once (two tabs, a double click, a retry) and a backup
// meanwhile, round after round: each restore swaps in a whole, checked database in turn, so the
// database is always one of the two backups, and so is every backup made meanwhile.
TEST_F(BackupRestore, OverlappingRestoresAndBackupsLeaveOneOfTheBackupsWhole) {
    const platform::ManualClock atA(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 9h));
    const platform::ManualClock atB(atA.wallNow() + 1s);
    const platform::ManualClock atBackup(atA.wallNow() + 2s);
    const Content a = fill("A", 1500);
    ASSERT_TRUE(backupDatabase(database(), atA).ok());
    const Content b = fill("B", 2000);
    ASSERT_TRUE(backupDatabase(database(), atB).ok());
    const std::string nameA = "nxrules_backup_" + stampOf(atA) + ".db";
    const std::string nameB = "nxrules_backup_" + stampOf(atB) + ".db";
    const fs::path madeMeanwhile = backupDir() / ("nxrules_backup_" + stampOf(atBackup) + ".db");
    ASSERT_EQ(contentOf(backupDir() / nameA), a);
    ASSERT_EQ(contentOf(backupDir() / nameB), b);
    const std::set<Content> either = {a, b};

    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        // The three start once all have arrived. A mutex and condition variable, not std::latch:
        // the Windows toolchain's latch can miss its wake-up and leave a thread waiting for ever.
        platform::WaitGroup start;
        start.add(3);
        auto together = [&start](auto work) {
            return std::async(std::launch::async, [&start, work] {
                start.done();
                start.wait();
                return work();
            });
        };
        auto restoreA = together([&] { return restoreDatabase(database(), nameA, atA); });
        auto restoreB = together([&] { return restoreDatabase(database(), nameB, atB); });
        auto backup = together([&] { return backupDatabase(database(), atBackup); });
        const platform::Status restoredA = outcome(restoreA, "a restore");
        const platform::Status restoredB = outcome(restoreB, "a restore");
        const platform::Status backedUp = outcome(backup, "a backup");
        EXPECT_TRUE(restoredA.ok()) << "round " << round << ": " << restoredA.error().text();
        EXPECT_TRUE(restoredB.ok()) << "round " << round << ": " << restoredB.error().text();
        EXPECT_TRUE(backedUp.ok()) << "round " << round << ": " << backedUp.error().text();
        EXPECT_EQ(either.count(contentOf()), 1u) << "round " << round;
        EXPECT_EQ(either.count(contentOf(madeMeanwhile)), 1u) << "round " << round;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(temporariesBesideTheDatabase(), std::vector<std::string>{});
    for (const auto& name : namesIn(backupDir())) EXPECT_TRUE(name.ends_with(".db")) << name << " stayed";
}

// A backup of an older release lacks tables added since; the restore makes them before anyone
// else uses the restored database, so no reader finds a table missing.
TEST_F(BackupRestore, RestoredOlderDatabaseHasEveryTableBeforeOthersUseIt) {
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 10h));
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    const std::string older = "nxrules_backup_" + stampOf(clock) + ".db";
    {
        auto file = Database::open(sqliteFileUri((backupDir() / older).string()));
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)
                        ->exec("DROP TABLE timer; DROP TABLE timerRuleGroup; DROP TABLE schedule; "
                               "DROP TABLE scheduleTarget")
                        .ok());
    }
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> missing = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                auto count = database().prepare("SELECT count(*) FROM timer");
                if (!count || count->step() != Step::Row) ++missing;
                ++reads;
            }
        });
    }
    for (int round = 0; round < 20; ++round)
        EXPECT_TRUE(restoreDatabase(database(), older, clock).ok()) << "round " << round;
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(missing.load(), 0) << "reads that found no timer table";
}

// What is in place after the swap gets the same check as the copy that was checked beside the
// database: when it fails (here the copy was damaged after its check, as a fault of the disk
// would), the database as it was goes back and the restore fails.
TEST_F(BackupRestore, ARestoreThatFailsItsCheckInPlacePutsTheDatabaseBack) {
    addGroup("Kept");
    (void)fill("K", 300);
    ASSERT_TRUE(backupDatabase(database()).ok());
    const std::string backup = onlyBackup("nxrules_backup_").filename().string();
    addGroup("Later");

    testing::LogCapture log;
    // An open statement holds the restore back before its swap.
    auto prepared = database().prepare("SELECT profileID FROM profile");
    ASSERT_TRUE(prepared);
    std::optional<Statement> open(std::move(*prepared));
    ASSERT_EQ(open->step(), Step::Row);
    auto restore = std::async(std::launch::async, [&] { return restoreDatabase(database(), backup); });
    // Damages the copy once it has been checked, while the open statement holds the swap back.
    auto damageTheCheckedCopy = [&]() -> std::string {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!log.contains("Restoring database") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        if (!log.contains("Restoring database")) return "the restore did not reach its swap";
        std::vector<fs::path> checked;
        for (const auto& name : namesIn(varDir())) {
            if (name.starts_with("nxrules.db.") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
                !name.ends_with("-journal")) {
                checked.push_back(varDir() / name);
            }
        }
        if (checked.size() != 1) return "no single copy beside the database";
        // Every page after the first (the schema) overwritten.
        std::fstream file(checked.front(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const auto size = static_cast<std::size_t>(file.tellp());
        if (size <= 4u * 4096u) return "a copy of " + std::to_string(size) + " bytes";
        file.seekp(4096);
        const std::string garbage(size - 4096, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        return file.good() ? "" : "the copy could not be written";
    };
    const std::string damage = damageTheCheckedCopy();
    open.reset();
    const platform::Status restored = outcome(restore, "the restore");
    ASSERT_EQ(damage, "");
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().text().rfind("failed to restore database: the restored database failed its check", 0),
              0u)
        << restored.error().text();
    EXPECT_TRUE(log.contains("Put back the database as it was"));
    auto check = database().prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step() == Step::Row);
    EXPECT_EQ(check->text(0), "ok");
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept", "Later"}));
    addGroup("After");
    EXPECT_EQ(groups(), (std::vector<std::string>{"After", "Kept", "Later"}));
    EXPECT_EQ(temporariesBesideTheDatabase(), std::vector<std::string>{});
}

// Without the copy of the database as it was, a restore could not be undone: it does not go on.
TEST_F(BackupRestore, ARestoreThatCannotKeepTheDatabaseAsItWasDoesNotGoOn) {
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 12h));
    addGroup("Kept");
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    addGroup("Later");
    // A folder where the copy belongs.
    const fs::path folder = backupDir() / ("pre_restore_backup_" + stampOf(clock) + ".db");
    fs::create_directories(folder / "inside");
    testing::LogCapture log;
    auto restored = restoreDatabase(database(), "nxrules_backup_" + stampOf(clock) + ".db", clock);
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().text().rfind("failed to restore database: failed to create pre-restore backup: ", 0), 0u)
        << restored.error().text();
    EXPECT_TRUE(log.contains("Failed to create pre-restore backup"));
    EXPECT_EQ(groups(), (std::vector<std::string>{"Kept", "Later"}));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(temporariesBesideTheDatabase(), std::vector<std::string>{});
}

// A backup or restore killed on its way leaves its temporary files; the next one removes them,
// and only them.
TEST_F(BackupRestore, TemporaryFilesOfAnInterruptedRunAreRemovedAndNothingElse) {
    const std::string random = ".tmp-0123456789abcdef";
    const std::vector<fs::path> leftovers = {
        backupDir() / ("nxrules_backup_2026-01-01_00-00-00.db" + random),
        backupDir() / ("nxrules_backup_2026-01-01_00-00-00.db" + random + "-journal"),
        backupDir() / ("pre_restore_backup_2026-01-01_00-00-00.db" + random),
        varDir() / ("nxrules.db" + random),
        varDir() / ("nxrules.db" + random + "-wal"),
    };
    const std::vector<fs::path> others = {
        backupDir() / ("notes.db" + random),                                         // not a name of ours
        backupDir() / "nxrules_backup_2026-01-01_00-00-00.db.tmp-0123",              // too short
        backupDir() / "nxrules_backup_2026-01-01_00-00-00.db.tmp-0123456789abcdeg",  // not ours
        backupDir() / ("nxrules_backup_2026-01-01_00-00-00.txt" + random),           // not a database
        varDir() / ("other.db" + random),
        varDir() / ("nxrules.db" + random + ".keep"),
    };
    for (const auto& path : leftovers) std::ofstream(path) << "left";
    for (const auto& path : others) std::ofstream(path) << "kept";
    const fs::path folder = backupDir() / ("pre_restore_backup_2026-01-02_00-00-00.db" + random);
    fs::create_directories(folder);
    const platform::ManualClock clock(platform::Clock::WallTime(std::chrono::hours(24 * 20000) + 11h));
    ASSERT_TRUE(backupDatabase(database(), clock).ok());
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : others) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folder));

    for (const auto& path : leftovers) std::ofstream(path) << "left";
    ASSERT_TRUE(restoreDatabase(database(), "nxrules_backup_" + stampOf(clock) + ".db").ok());
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : others) EXPECT_TRUE(fs::exists(path)) << path;
}

// The list that every page's snapshot carries makes the backup directory when it is missing,
// instead of failing on every page until a backup makes it.
TEST_F(BackupRestore, ListingMakesTheMissingBackupDirectory) {
    fs::remove_all(backupDir());
    testing::LogCapture log;
    auto listed = getBackupFiles();
    ASSERT_TRUE(listed) << listed.error().text();
    EXPECT_TRUE(listed->empty());
    EXPECT_TRUE(fs::is_directory(backupDir()));
    fs::remove_all(backupDir());
    EXPECT_TRUE(getSystemDb(database()).BackupFiles.empty());
    EXPECT_TRUE(fs::is_directory(backupDir()));
    EXPECT_FALSE(log.contains("Failed to get backup files")) << log.text();

    // A file where the directory belongs is not replaced.
    fs::remove_all(backupDir());
    std::ofstream(backupDir()) << "in the way";
    auto refused = getBackupFiles();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text().rfind("failed to create backup directory: ", 0), 0u) << refused.error().text();
    EXPECT_TRUE(fs::is_regular_file(backupDir()));
}

TEST_F(BackupRestore, PurgeRemovesEveryBackupFileAndNothingElse) {
    ASSERT_TRUE(backupDatabase(database()).ok());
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
