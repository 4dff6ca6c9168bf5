// The ten tables of the program's database and the indexes its queries lean on.
#pragma once

#include <array>
#include <string_view>

namespace vyrn::db {

// In creation order; each statement changes nothing when its table exists.
extern const std::array<std::string_view, 10> kSchemaStatements;

// Run after the tables. Rule IDs are joined and looked up in canonical form, so the rule and
// profile tables are indexed on that expression (written exactly as the queries write it).
extern const std::array<std::string_view, 3> kIndexStatements;

}  // namespace vyrn::db
