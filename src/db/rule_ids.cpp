#include "db/rule_ids.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "db/db_handle.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

namespace {

bool isUniqueViolation(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("unique constraint") != std::string::npos;
}

}  // namespace

void migrateRuleIDsToCanonical() {
    auto tx = handle().begin();
    if (!tx) fatalStoreError(tx.error().text());

    std::vector<std::string> ids;
    {
        auto select = tx->prepare("SELECT ID FROM rule");
        if (!select) fatalStoreError(select.error().text());
        for (;;) {
            Step step = select->step();
            if (step == Step::Done) break;
            if (step == Step::Error) fatalStoreError(select->errorText());
            ids.push_back(select->text(0));
        }
    }

    int migrated = 0;
    for (const auto& id : ids) {
        std::string canonical = normalizeRuleID(id);
        if (canonical == id || canonical.empty()) continue;
        auto update = tx->prepare("UPDATE rule SET ID = ? WHERE ID = ?");
        if (!update) fatalStoreError(update.error().text());
        update->bindAll(canonical, id);
        if (auto error = update->run(); !error.ok()) {
            if (!isUniqueViolation(error.error().text())) fatalStoreError(error.error().text());
            // The canonical row is already there: the braced copy goes.
            auto remove = tx->prepare("DELETE FROM rule WHERE ID = ?");
            if (!remove) fatalStoreError(remove.error().text());
            remove->bind(1, id);
            if (auto removeError = remove->run(); !removeError.ok()) fatalStoreError(removeError.error().text());
        }
        ++migrated;
    }

    if (auto error = tx->exec("UPDATE profile SET ruleID = " + sqlCanonicalId("ruleID") +
                              " WHERE ruleID IS NOT NULL AND ruleID != ''");
        !error.ok()) {
        fatalStoreError(error.error().text());
    }
    if (auto error = tx->commit(); !error.ok()) fatalStoreError(error.error().text());
    if (migrated > 0) platform::logDebug("Normalized legacy rule IDs in database", {{"count", migrated}});
}

}  // namespace vyrn::db
