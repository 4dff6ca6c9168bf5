// Canonical VMS rule IDs: the VMS writes them with or without braces and in either case.
#pragma once

#include <string>
#include <string_view>

namespace vyrn::db {

// Trimmed of white space, one leading "{" and one trailing "}" removed, lower-cased.
std::string normalizeRuleID(std::string_view ruleID);

// The SQL form of the same idea, for comparing stored IDs inside queries.
inline std::string sqlCanonicalId(std::string_view column) {
    return "lower(trim(replace(replace(" + std::string(column) + ", '{', ''), '}', '')))";
}

// Start-up: rewrites stored rule IDs and rule-group members to the canonical form, in one
// transaction. A failure ends the process.
void migrateRuleIDsToCanonical();

}  // namespace vyrn::db
