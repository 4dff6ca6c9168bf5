/*
 * Reads the whole lists table into memory in one query, leaving the sorting to SQLite and failures
 * to the statement helpers.
 */
#include "db/lists.hpp"

#include "db/statements.hpp"

namespace vyrn::db {

std::vector<ListItem> getAllListItems(Database& db) {
    auto select = prepareOrDie(db, "SELECT listName, value FROM lists ORDER BY listName, value");
    std::vector<ListItem> items;
    forEachRow(db, select, [&](const Statement& row) { items.push_back({row.text(0), row.text(1)}); });
    return items;
}

}  // namespace vyrn::db
