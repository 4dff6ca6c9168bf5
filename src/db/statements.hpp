// The statement helpers of the stores whose failures end the process: a store that cannot read
// or write its tables has nothing sound to carry on with.
#pragma once

#include <string_view>

#include "db/db_handle.hpp"

namespace vyrn::db {

// A statement on the transaction's connection when there is one, else on the pool.
Statement prepareOrDie(std::string_view sql, Transaction* tx = nullptr);

// Steps to the end; a failure ends the process.
void runOrDie(Statement& statement);

// Calls `each` for every row; a failing step ends the process.
template <class Each>
void forEachRow(Statement& statement, Each each) {
    for (;;) {
        Step step = statement.step();
        if (step == Step::Done) return;
        if (step == Step::Error) fatalStoreError(statement.errorText());
        each(statement);
    }
}

// Runs one statement with the values bound to its parameters 1, 2, ...; the failure as a Status,
// for writes that may fail without harm (the caller logs and goes on).
template <class... Args>
platform::Status runStatement(std::string_view sql, const Args&... args) {
    auto statement = handle().prepare(sql);
    if (!statement) return statement.error();
    return statement->bindAll(args...).run();
}

// Commits; a failure ends the process.
void commitOrDie(Transaction& tx);

// A transaction begun on the handle; a failure ends the process.
Transaction beginOrDie();

}  // namespace vyrn::db
