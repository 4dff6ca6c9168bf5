// The process-wide database handle and the start-up that brings it into being.
#pragma once

#include <stdexcept>
#include <string_view>

#include "db/database.hpp"

namespace vyrn::db {

// Opens the database file of the program paths; sets the handle.
Status initDatabase();
// initDatabase, WAL journal, the schema, the rule-ID migration, config.json into the settings.
Status initSQLite();

bool isDatabaseOpen();
// The open handle; a use before initDatabase is a programming error and ends the process. After
// closeDatabase it throws DatabaseClosed.
Database& handle();
// Closes the handle (shutdown); an error when SQLite refuses. The handle object itself stays in
// memory until the process ends: a request still running past the shutdown deadline may hold it,
// and its statements finish on their own connections.
Status closeDatabase();

// Raised by handle() and by the store statements once the database has been closed, so a request
// still running at shutdown unwinds to the request handler (which answers 503) instead of using
// a database that is gone or ending the process.
class DatabaseClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a statement without parameters; a failure ends the process.
void dbExec(std::string_view sql);

// Ends the process with a store error's text; after closeDatabase, throws DatabaseClosed instead.
[[noreturn]] void fatalStoreError(std::string_view text);

// The moment a burst of requests has ended: the handle's idle connections go but the first made
// (Database::closeIdleConnections). Nothing when the database is closed.
void releaseIdleConnections();

// Tests open a database of their own at a path of their choice.
Status openDatabaseAt(const std::string& path);

}  // namespace vyrn::db
