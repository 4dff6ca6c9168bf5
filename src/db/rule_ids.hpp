// Canonical VMS rule IDs in the database.
#pragma once

#include <string>
#include <string_view>

#include "db/database.hpp"
#include "records/canonical_ids.hpp"

namespace vyrn::db {

// The SQL form of normalizeRuleID, for comparing stored IDs inside queries.
inline std::string sqlCanonicalId(std::string_view column) {
    return "lower(trim(replace(replace(" + std::string(column) + ", '{', ''), '}', '')))";
}

// Start-up: rewrites stored rule IDs and rule-group members to the canonical form, in one
// transaction. A failure ends the process.
void migrateRuleIDsToCanonical(Database& db);

}  // namespace vyrn::db
