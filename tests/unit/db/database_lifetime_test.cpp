// The database closed at shutdown while requests still use it.
#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "db/statements.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::db {
namespace {

using DatabaseLifetime = DbFixture;

TEST_F(DatabaseLifetime, StatementsOpenAtTheCloseFinishAndLaterOnesRaise) {
    dbExec(database(), "CREATE TABLE numbers (n INTEGER)");
    dbExec(database(), "INSERT INTO numbers VALUES (1), (2), (3)");
    auto select = prepareOrDie(database(), "SELECT n FROM numbers ORDER BY n");
    ASSERT_EQ(select.step(), Step::Row);

    ASSERT_TRUE(closeDatabase().ok());
    EXPECT_FALSE(isDatabaseOpen());

    // The statement that was running keeps its connection and reads on.
    EXPECT_EQ(select.integer(0), 1);
    EXPECT_EQ(select.step(), Step::Row);
    EXPECT_EQ(select.integer(0), 2);

    // Anything new is refused with an error the request handler can answer, not by ending the
    // process and not through freed memory.
    EXPECT_THROW(database(), DatabaseClosed);
    EXPECT_THROW((void)getSetting(database(), "Username"), DatabaseClosed);
}

}  // namespace
}  // namespace vyrn::db
