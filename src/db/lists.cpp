/*
 * Loads the whole lists table in one query and leaves the ordering to SQL, so entries arrive
 * grouped by list.
 */
#include "db/lists.hpp"

#include "db/statements.hpp"

namespace vyrn::db {

std::vector<ListItem> getAllListItems() {
    auto select = prepareOrDie("SELECT listName, value FROM lists ORDER BY listName, value");
    std::vector<ListItem> items;
    forEachRow(select, [&](const Statement& row) { items.push_back({row.text(0), row.text(1)}); });
    return items;
}

}  // namespace vyrn::db
