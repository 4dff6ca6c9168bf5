// What the pool's connections cost while they are open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "db/statements.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using ConnectionPool = DbFixture;

// SQLite's default starts every connection's page cache with room for 20 pages, 111 KiB a
// connection of this schema; the pool opens one per statement open at once.
TEST_F(ConnectionPool, AConnectionHoldsOnlyThePagesItRead) {
    dbExec("INSERT INTO settings (key, value) VALUES ('Port', '8080')");
    auto first = prepareOrDie("SELECT value FROM settings");  // takes the idle connection
    ASSERT_EQ(first.step(), Step::Row);

    constexpr int kConnections = 8;
    const sqlite3_int64 before = sqlite3_memory_used();
    std::vector<Statement> open;
    for (int i = 0; i < kConnections; ++i) {
        open.push_back(prepareOrDie("SELECT value FROM settings"));
        ASSERT_EQ(open.back().step(), Step::Row);
    }
    const sqlite3_int64 perConnection = (sqlite3_memory_used() - before) / kConnections;
    EXPECT_LT(perConnection, 48 * 1024) << "bytes a connection holds: " << perConnection;
}

}  // namespace
}  // namespace vyrn::db
