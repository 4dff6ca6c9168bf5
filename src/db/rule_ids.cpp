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

void migrateRuleIDsToCanonical() {
    Transaction tx = beginOrDie();
    std::vector<std::string> ids;
    {
        auto select = prepareOrDie("SELECT ID FROM rule", &tx);
        forEachRow(select, [&](const Statement& row) { ids.push_back(row.text(0)); });
    }

    int migrated = 0;
    for (const auto& id : ids) {
        std::string canonical = records::normalizeRuleID(id);
        if (canonical == id || canonical.empty()) continue;
        auto update = prepareOrDie("UPDATE rule SET ID = ? WHERE ID = ?", &tx);
        update.bindAll(canonical, id);
        if (auto updated = update.run(); !updated.ok()) {
            if (!isUniqueViolation(updated.error().text())) fatalStoreError(updated.error().text());
            // The canonical row is already there: the braced copy goes.
            auto remove = prepareOrDie("DELETE FROM rule WHERE ID = ?", &tx);
            remove.bind(1, id);
            runOrDie(remove);
        }
        ++migrated;
    }

    auto members = prepareOrDie(
        "UPDATE profile SET ruleID = " + sqlCanonicalId("ruleID") + " WHERE ruleID IS NOT NULL AND ruleID != ''", &tx);
    runOrDie(members);
    commitOrDie(tx);
    if (migrated > 0) platform::logDebug("Normalized legacy rule IDs in database", {{"count", migrated}});
}

}  // namespace vyrn::db
