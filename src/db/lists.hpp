// The named lists (table lists) the lists page shows.
#pragma once

#include <string>
#include <vector>

#include "db/database.hpp"

namespace vyrn::db {

// One entry of a named list.
struct ListItem {
    std::string List;
    std::string Value;
};

// Every entry, ordered by list name, then value. A failure ends the process.
std::vector<ListItem> getAllListItems(Database& db);

}  // namespace vyrn::db
