// A restore killed at any point of its run leaves a database that opens, passes an integrity check
// and holds either the old content or the restored one, never a mixture.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "db/database.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kOldRows = 6000;
constexpr int kNewRows = 9000;
constexpr int kRuns = 20;

// The probe with these arguments, its output kept in `logDir`.
ProcessOptions probe(std::vector<std::string> args, const fs::path& logDir) {
    ProcessOptions options;
    options.args = std::move(args);
    options.logDir = logDir;
    return options;
}

void make(const fs::path& file, const std::string& marker, int rows) {
    Process process(RESTORE_PROBE, probe({"make", file.string(), marker, std::to_string(rows)}, file.parent_path()));
    ASSERT_EQ(process.waitExit(60s), 0) << process.stderrText();
}

// The marker and the number of filler rows of the database at `path`; fails the test when the
// file does not open or does not pass the integrity check.
std::pair<std::string, std::int64_t> contentOf(const fs::path& path) {
    auto opened = db::Database::open(db::sqliteFileUri(path.string()));
    EXPECT_TRUE(opened);
    if (!opened) return {};
    auto check = (*opened)->prepare("PRAGMA integrity_check");
    EXPECT_TRUE(check && check->step() == db::Step::Row && check->text(0) == "ok");
    auto marker = (*opened)->prepare("SELECT value FROM settings WHERE key = 'marker'");
    auto rows = (*opened)->prepare("SELECT count(*) FROM settings WHERE key LIKE 'filler-%'");
    EXPECT_TRUE(marker && marker->step() == db::Step::Row);
    EXPECT_TRUE(rows && rows->step() == db::Step::Row);
    return {marker ? marker->text(0) : "", rows ? rows->integer(0) : -1};
}

TEST(RestoreCrash, AKillAnywhereLeavesTheOldOrTheNewDatabaseWhole) {
    testing::TempDir dir;
    const fs::path var = dir.path() / "var";
    fs::create_directories(var / "backup");
    const fs::path database = var / "nxrules.db";
    const fs::path golden = dir.path() / "old.db";
    make(golden, "old", kOldRows);
    make(var / "backup" / "new.db", "new", kNewRows);
    auto putOldInPlace = [&] {
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(database).concat(suffix));
        fs::copy_file(golden, database, fs::copy_options::overwrite_existing);
    };

    // A run to the end, to learn how long a restore takes here.
    putOldInPlace();
    std::chrono::microseconds full{};
    {
        Process process(RESTORE_PROBE, probe({"restore", dir.path().string(), "new.db"}, dir.path()));
        ASSERT_EQ(process.waitExit(60s), 0) << process.stdoutText() << process.stderrText();
        std::smatch took;
        const std::string out = process.stdoutText();
        ASSERT_TRUE(std::regex_search(out, took, std::regex("restored in (\\d+) us"))) << out;
        full = std::chrono::microseconds(std::stoll(took[1]));
    }
    EXPECT_EQ(contentOf(database), (std::pair<std::string, std::int64_t>{"new", kNewRows}));

    std::mt19937 random(12345);
    // Half the kills anywhere, half in the last part, where the database is swapped.
    std::uniform_int_distribution<std::int64_t> anywhere(0, full.count());
    std::uniform_int_distribution<std::int64_t> late(full.count() * 6 / 10, full.count() * 11 / 10);
    int endedOld = 0, endedNew = 0;
    for (int run = 0; run < kRuns; ++run) {
        putOldInPlace();
        Process process(RESTORE_PROBE, probe({"restore", dir.path().string(), "new.db"}, dir.path()));
        ASSERT_TRUE(process.waitForOutput("restoring", 30s)) << process.stderrText();
        std::this_thread::sleep_for(std::chrono::microseconds(run % 2 ? late(random) : anywhere(random)));
        process.signal(SIGKILL);
        (void)process.waitExit(30s);
        const auto content = contentOf(database);
        if (content.first == "old") {
            EXPECT_EQ(content.second, kOldRows) << "run " << run;
            ++endedOld;
        } else {
            EXPECT_EQ(content, (std::pair<std::string, std::int64_t>{"new", kNewRows})) << "run " << run;
            ++endedNew;
        }
    }
    // The files a killed restore left beside the database go with the next restore.
    putOldInPlace();
    {
        Process process(RESTORE_PROBE, probe({"restore", dir.path().string(), "new.db"}, dir.path()));
        ASSERT_EQ(process.waitExit(60s), 0) << process.stdoutText() << process.stderrText();
    }
    for (const auto& entry : fs::directory_iterator(var)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "backup" || name == "nxrules.db" || name == "nxrules.db-wal" || name == "nxrules.db-shm")
            << name << " stayed";
    }
    RecordProperty("endedOld", endedOld);
    RecordProperty("endedNew", endedNew);
}

}  // namespace
}  // namespace vyrn::test
