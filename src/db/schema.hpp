// The eleven tables of the program's database and the indexes its queries lean on.
#pragma once

#include <array>
#include <string_view>

#include "db/database.hpp"

namespace vyrn::db {

// In creation order; each statement changes nothing when its table exists.
extern const std::array<std::string_view, 12> kSchemaStatements;

// Run after the tables. Rule IDs are joined and looked up in canonical form, so the rule and
// profile tables are indexed on that expression (written exactly as the queries write it).
extern const std::array<std::string_view, 3> kIndexStatements;

// On the database: the write-ahead log, the tables and the indexes. Start-up, the tests and
// the benchmarks all make their databases with it. A failure ends the process.
void createSchema(Database& db);

// The same on a connection outside the pool (a restore makes the schema while it holds the
// database, when the pool gives out no connection); the first failure is returned.
platform::Status createSchema(Connection& connection);

}  // namespace vyrn::db
