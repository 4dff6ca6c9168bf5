/*
 * Keeps the local rule rows and the single ruleSync row that dates them. A refill deletes the
 * rows, inserts the new list through createDbRuleFromUnified and stamps the time, all in one
 * transaction; a failed synchronisation touches only ruleSync. IDs are normalised on writing and
 * again on lookup, so callers may pass either spelling.
 */
#include "db/rule_table.hpp"

#include <chrono>

#include "db/exchange_sort.hpp"
#include "db/rule_ids.hpp"
#include "db/rule_rows.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/statements.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logDebug;

void sortRulesByComment(std::vector<EventRulesJson>& rules) {
    exchangeSort(rules, [](const EventRulesJson& r) -> const std::string& { return r.Comment; });
}

void createDbRuleFromUnified(Database& db, const UnifiedEventRule& rule, Transaction* tx) {
    std::string id = records::normalizeRuleID(rule.ID);
    if (id.empty()) {
        logDebug("Skipping unified rule with empty ID during createDbRuleFromUnified");
        return;
    }
    if (id != rule.ID) logDebug("Normalized unified rule ID", {{"from", rule.ID}, {"to", id}});

    bool exists = false;
    {
        auto find = prepareOrDie(db, "SELECT ID FROM rule WHERE ID = ?", tx);
        // Only the canonical spelling is looked for: a row still stored with braces is not
        // replaced here, which is why migrateRuleIDsToCanonical matters.
        find.bind(1, id);
        Step step = find.step();
        if (step == Step::Error) fatalStoreError(db, find.errorText());
        exists = step == Step::Row;
    }
    if (exists) {
        auto remove = prepareOrDie(db, "DELETE FROM rule WHERE ID = ?", tx);
        remove.bind(1, id);
        runOrDie(db, remove);
    }
    auto insert = prepareOrDie(db, "INSERT INTO rule (" + std::string(kRuleColumns) + ") VALUES (?, ?, ?, ?, ?)", tx);
    // The column holds the opposite of Enabled: an enabled rule is stored as disabled = 0.
    insert.bindAll(id, rule.Comment, rule.EventType, rule.ActionType, rule.Enabled ? 0 : 1);
    runOrDie(db, insert);
}

namespace {

// Unix milliseconds, the unit readTime expects back; anything finer is cut off.
std::int64_t storedTime(platform::Clock::WallTime when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::optional<platform::Clock::WallTime> readTime(const Statement& row, int column) {
    // NULL has to be tested first, or a missing time could pass for a real one at the epoch.
    if (row.isNull(column)) return std::nullopt;
    return platform::Clock::WallTime(std::chrono::milliseconds(row.integer(column)));
}

}  // namespace

void replaceRuleTable(Database& db, const std::vector<UnifiedEventRule>& rules, platform::Clock::WallTime listedAt) {
    Transaction tx = beginOrDie(db);
    if (auto status = tx.exec("DELETE FROM rule;"); !status.ok()) fatalStoreError(db, status.error().text());
    for (const auto& rule : rules) {
        // The shared transaction lets a failure undo the DELETE too. If two listed rules have the
        // same canonical ID, the later one replaces the earlier.
        createDbRuleFromUnified(db, rule, &tx);
        logDebug("Creating rule", {{"comment", rule.Comment}});
    }
    // The fixed ID 1 keeps the table at one row: the first refill inserts it, later ones update
    // it. Clearing failedAt makes any value found there newer than the last refill.
    auto synced = prepareOrDie(db,
                               "INSERT INTO ruleSync (ID, syncedAt, failedAt) VALUES (1, ?, NULL) "
                               "ON CONFLICT(ID) DO UPDATE SET syncedAt = excluded.syncedAt, failedAt = NULL",
                               &tx);
    synced.bind(1, storedTime(listedAt));
    runOrDie(db, synced);
    commitOrDie(db, tx);
}

RuleTableSync getRuleTableSync(Database& db) {
    auto select = prepareOrDie(db, "SELECT syncedAt, failedAt FROM ruleSync WHERE ID = 1");
    RuleTableSync sync;
    // Without a row the callback does not run and both times stay empty.
    forEachRow(db, select, [&](const Statement& row) {
        sync.syncedAt = readTime(row, 0);
        sync.failedAt = readTime(row, 1);
    });
    return sync;
}

void recordRuleSyncFailure(Database& db, platform::Clock::WallTime failedAt) {
    // Leaves syncedAt out, so an existing refill time survives; if no row exists yet, it starts as
    // NULL.
    auto failed = prepareOrDie(db,
                               "INSERT INTO ruleSync (ID, failedAt) VALUES (1, ?) "
                               "ON CONFLICT(ID) DO UPDATE SET failedAt = excluded.failedAt");
    failed.bind(1, storedTime(failedAt));
    runOrDie(db, failed);
}

EventRulesJson getRule(Database& db, std::string_view id) {
    // The expression has the same form as the index rule_canonical_id; changing one without the
    // other would cost the lookup its index.
    auto select = prepareOrDie(
        db, "SELECT " + std::string(kRuleColumns) + " FROM rule WHERE " + sqlCanonicalId("ID") + " = ? LIMIT 1");
    select.bind(1, records::normalizeRuleID(id));
    Step step = select.step();
    if (step == Step::Error) fatalStoreError(db, select.errorText());
    if (step == Step::Done) return {};
    return ruleFromRow(select);
}

std::vector<EventRulesJson> getRules(Database& db) {
    std::string prefix = getSetting(db, keys::kRulePrefix);
    auto select = prepareOrDie(
        db, "SELECT " + std::string(kRuleColumns) + " FROM rule WHERE comment LIKE ? ORDER BY comment ASC");
    select.bind(1, "%" + prefix + "%");
    std::vector<EventRulesJson> rules;
    forEachRow(db, select, [&](const Statement& row) {
        EventRulesJson rule = ruleFromRow(row);
        // Set here because ruleFromRow leaves VyrnEnabled alone; getRule's result therefore does
        // not carry it.
        rule.VyrnEnabled = !rule.Disabled;
        rules.push_back(std::move(rule));
    });
    // SQL orders by bytes, putting "Zone" before "alarm"; this sort ignores case and puts "alarm"
    // first.
    sortRulesByComment(rules);
    return rules;
}

std::pair<bool, int> ContainsRuleset(const std::vector<EventRulesJson>& r, std::string_view ruleID) {
    // Both sides are normalised, so "{AB}" finds an entry stored as "ab".
    std::string wanted = records::normalizeRuleID(ruleID);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (records::normalizeRuleID(r[i].ID) == wanted) return {true, static_cast<int>(i)};
    }
    return {false, -1};
}

}  // namespace vyrn::db
