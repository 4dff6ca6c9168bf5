// The process-wide database handle and the start-up that brings it into being.
#pragma once

#include <string>

#include "db/database.hpp"
#include "db/statements.hpp"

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

// Tests open a database of their own at a path of their choice.
Status openDatabaseAt(const std::string& path);

}  // namespace vyrn::db
