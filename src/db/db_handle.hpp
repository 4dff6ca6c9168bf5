// The process-wide database handle and the start-up that brings it into being.
#pragma once

#include <string_view>

#include "db/database.hpp"

namespace vyrn::db {

// Opens the database file of the program paths; sets the handle.
Status initDatabase();
// initDatabase, WAL journal, the schema, the rule-ID migration, config.json into the settings.
Status initSQLite();

bool isDatabaseOpen();
// The open handle; a use before initDatabase is a programming error and ends the process.
Database& handle();
// Closes the handle (shutdown); an error when SQLite refuses.
Status closeDatabase();

// Runs a statement without parameters; a failure ends the process.
void dbExec(std::string_view sql);

// Ends the process with a store error's text.
[[noreturn]] void fatalStoreError(std::string_view text);

// Tests open a database of their own at a path of their choice.
Status openDatabaseAt(const std::string& path);

}  // namespace vyrn::db
