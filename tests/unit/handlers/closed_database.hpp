// A fixture whose database is closed before the test begins: a store statement that a handler ran
// would raise db::DatabaseClosed and fail the test, so a case that must reach no store shows it.
#pragma once

#include "unit/db/db_fixture.hpp"

namespace vyrn::handlers {

class ClosedDatabaseTest : public db::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        closed_ = &database();
        ASSERT_TRUE(db::closeDatabase().ok());
    }
    db::Database& closedDatabase() { return *closed_; }

private:
    db::Database* closed_ = nullptr;
};

}  // namespace vyrn::handlers
