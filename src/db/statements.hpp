// The statement helpers of the stores whose failures end the process: a store that cannot read
// or write its tables has nothing sound to carry on with. Every helper takes the database the
// store works on.
#pragma once

#include <string_view>

#include "db/database.hpp"

namespace vyrn::db {

// Ends the process with a store error's text; once `db` has been closed, throws DatabaseClosed
// instead.
[[noreturn]] void fatalStoreError(Database& db, std::string_view text);

// Runs a statement without parameters; a failure ends the process.
void dbExec(Database& db, std::string_view sql);

// A statement on the transaction's connection when there is one, else on the pool.
Statement prepareOrDie(Database& db, std::string_view sql, Transaction* tx = nullptr);

// Steps to the end; a failure ends the process.
void runOrDie(Database& db, Statement& statement);

// Calls `each` for every row; a failing step ends the process.
template <class Each>
void forEachRow(Database& db, Statement& statement, Each each) {
    for (;;) {
        Step step = statement.step();
        if (step == Step::Done) return;
        if (step == Step::Error) fatalStoreError(db, statement.errorText());
        each(statement);
    }
}

// Runs one statement with the values bound to its parameters 1, 2, ...; the failure as a Status,
// for writes that may fail without harm (the caller logs and goes on).
template <class... Args>
platform::Status runStatement(Database& db, std::string_view sql, const Args&... args) {
    auto statement = db.prepare(sql);
    if (!statement) return statement.error();
    return statement->bindAll(args...).run();
}

// Commits; a failure ends the process.
void commitOrDie(Database& db, Transaction& tx);

// A transaction begun on the database; a failure ends the process.
Transaction beginOrDie(Database& db);

}  // namespace vyrn::db
