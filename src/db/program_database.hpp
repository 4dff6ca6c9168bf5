// Opening the program's database: at start-up the file of the program paths, brought up to date
// and given the config file's settings; in a test or a tool, a file of its choice. Whoever opens
// it owns it (runServer, for the program's life) and hands it on as a Database&.
#pragma once

#include <memory>
#include <string>

#include "db/database.hpp"

namespace vyrn::db {

// Opens (and creates when missing) the database file at `path`.
Result<std::unique_ptr<Database>> openDatabaseAt(const std::string& path);

// Start-up: opens the database file of the program paths, makes the schema, runs the rule-ID
// migration and stores config.json's values in the settings.
Result<std::unique_ptr<Database>> initSQLite();

}  // namespace vyrn::db
