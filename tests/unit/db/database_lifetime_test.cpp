// The database closed at shutdown while requests still use it.
#include <gtest/gtest.h>

#include "db/schedules.hpp"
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

    ASSERT_TRUE(database().close().ok());
    EXPECT_TRUE(database().isClosed());

    // The statement that was running keeps its connection and reads on.
    EXPECT_EQ(select.integer(0), 1);
    EXPECT_EQ(select.step(), Step::Row);
    EXPECT_EQ(select.integer(0), 2);

    // Anything new is refused with an error the request handler can answer, not by ending the
    // process, not through freed memory, and not as an empty value from a store that logs its
    // failures and carries on.
    EXPECT_THROW((void)database().prepare("SELECT n FROM numbers"), DatabaseClosed);
    EXPECT_THROW((void)prepareOrDie(database(), "SELECT n FROM numbers"), DatabaseClosed);
    EXPECT_THROW((void)getSetting(database(), "Username"), DatabaseClosed);
    EXPECT_THROW((void)db::getSchedules(database()), DatabaseClosed);
}

}  // namespace
}  // namespace vyrn::db
