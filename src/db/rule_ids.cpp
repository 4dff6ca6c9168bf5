/*
 * Brings the IDs in the rule table and in rule-group members to canonical form within one
 * transaction. Rule rows are rewritten one by one because two spellings can collide on the primary
 * key; members have no such key and take a single SQL update.
 */
#include "db/rule_ids.hpp"

#include <vector>

#include "db/statements.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::db {

namespace {

bool isUniqueViolation(const std::string& text) {
    return platform::asciiLowered(text).find("unique constraint") != std::string::npos;
}

}  // namespace

void migrateRuleIDsToCanonical(Database& db) {
    Transaction tx = beginOrDie(db);
    std::vector<std::string> ids;
    {
        // The IDs are collected first, so the loop below changes no rows under an open select.
        auto select = prepareOrDie(db, "SELECT ID FROM rule", &tx);
        forEachRow(db, select, [&](const Statement& row) { ids.push_back(row.text(0)); });
    }

    int migrated = 0;
    for (const auto& id : ids) {
        std::string canonical = records::normalizeRuleID(id);
        if (canonical == id || canonical.empty()) continue;
        auto update = prepareOrDie(db, "UPDATE rule SET ID = ? WHERE ID = ?", &tx);
        update.bindAll(canonical, id);
        if (auto updated = update.run(); !updated.ok()) {
            // SQLite undoes only the failed UPDATE and keeps the transaction open. With rows
            // "{AB}" and "ab", updating "{AB}" to "ab" collides, so "{AB}" is deleted.
            if (!isUniqueViolation(updated.error().text())) fatalStoreError(db, updated.error().text());
            // The canonical row is already there: the braced copy goes.
            auto remove = prepareOrDie(db, "DELETE FROM rule WHERE ID = ?", &tx);
            remove.bind(1, id);
            runOrDie(db, remove);
        }
        ++migrated;
    }

    auto members = prepareOrDie(
        db, "UPDATE profile SET ruleID = " + sqlCanonicalId("ruleID") + " WHERE ruleID IS NOT NULL AND ruleID != ''",
        &tx);
    runOrDie(db, members);
    commitOrDie(db, tx);
    if (migrated > 0) platform::logDebug("Normalized legacy rule IDs in database", {{"count", migrated}});
}

}  // namespace vyrn::db
