// What the pool's connections cost while they are open, and which of them it keeps after a burst.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/statements.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using ConnectionPool = DbFixture;

// SQLite's default starts every connection's page cache with room for 20 pages, 111 KiB a
// connection of this schema; the pool opens one per statement open at once.
TEST_F(ConnectionPool, AConnectionHoldsOnlyThePagesItRead) {
    dbExec(database(), "INSERT INTO settings (key, value) VALUES ('Port', '8080')");
    auto first = prepareOrDie(database(), "SELECT value FROM settings");  // takes the idle connection
    ASSERT_EQ(first.step(), Step::Row);

    constexpr int kConnections = 8;
    const sqlite3_int64 before = sqlite3_memory_used();
    std::vector<Statement> open;
    for (int i = 0; i < kConnections; ++i) {
        open.push_back(prepareOrDie(database(), "SELECT value FROM settings"));
        ASSERT_EQ(open.back().step(), Step::Row);
    }
    const sqlite3_int64 perConnection = (sqlite3_memory_used() - before) / kConnections;
    EXPECT_LT(perConnection, 48 * 1024) << "bytes a connection holds: " << perConnection;
}

// A full pool keeps the connections made first, whatever order they come back in, and after a
// burst only the first made stays: those opened during the burst hold memory among the burst's.
TEST(ConnectionPoolBursts, TheConnectionMadeFirstOutlastsABurst) {
    testing::TempDir dir;
    auto opened = Database::open(sqliteFileUri((dir.path() / "pool.db").string()));
    ASSERT_TRUE(opened) << opened.error().text();
    Database& db = **opened;
    // A temporary table lives on one connection only: it tells the first connection from the rest.
    ASSERT_TRUE(db.exec("CREATE TEMP TABLE madeFirst (n INTEGER)").ok());
    ASSERT_TRUE(db.exec("CREATE TABLE numbers (n INTEGER)").ok());

    {
        std::vector<std::unique_ptr<Statement>> burst;  // the first takes the connection made first
        for (int i = 0; i < 6; ++i) {
            auto statement = db.prepare("SELECT n FROM numbers");  // each reads the schema
            ASSERT_TRUE(statement) << statement.error().text();
            burst.push_back(std::make_unique<Statement>(std::move(*statement)));
        }
        for (std::size_t i = burst.size(); i-- > 0;) burst[i].reset();  // the first made comes back last
    }
    EXPECT_EQ(db.idleConnections(), 4u);

    const sqlite3_int64 before = sqlite3_memory_used();
    db.closeIdleConnections(1);
    EXPECT_EQ(db.idleConnections(), 1u);
    EXPECT_LT(sqlite3_memory_used(), before - 3 * 16 * 1024) << "three connections closed";
    auto marker = db.prepare("SELECT count(*) FROM temp.madeFirst");
    ASSERT_TRUE(marker) << "the connection kept is not the one made first: " << marker.error().text();
    EXPECT_EQ(marker->step(), Step::Row);
}

// Many of the program's transactions at once, together far longer than the busy timeout (50 ms
// here): each gets its turn and commits, where SQLite's polling of its lock let some lose every
// round and fail with "database is locked".
using WriterTurns = BusyDbFixture;

TEST_F(WriterTurns, ManyTransactionsAtOnceAllCommit) {
    dbExec(database(), "CREATE TABLE numbers (n INTEGER)");
    constexpr int kWriters = 16;
    constexpr int kRounds = 3;
    std::atomic<int> failures = 0;
    std::vector<std::string> errors(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                auto tx = database().begin();
                if (!tx) {
                    errors[w] = tx.error().text();
                    ++failures;
                    continue;
                }
                if (!tx->exec("INSERT INTO numbers (n) VALUES (1)").ok()) ++failures;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the lock held a while
                if (!tx->commit().ok()) ++failures;
            }
        });
    }
    for (auto& writer : writers) writer.join();
    std::string firstError;
    for (const auto& error : errors) {
        if (!error.empty()) firstError = error;
    }
    EXPECT_EQ(failures.load(), 0) << firstError;
    auto count = prepareOrDie(database(), "SELECT count(*) FROM numbers");
    ASSERT_EQ(count.step(), Step::Row);
    EXPECT_EQ(count.integer(0), kWriters * kRounds);
}

}  // namespace
}  // namespace vyrn::db
