// The ten tables of the program's database.
#pragma once

#include <array>
#include <string_view>

namespace vyrn::db {

// In creation order; each statement changes nothing when its table exists.
extern const std::array<std::string_view, 10> kSchemaStatements;

}  // namespace vyrn::db
