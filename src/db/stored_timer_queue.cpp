#include "db/stored_timer_queue.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/statements.hpp"

namespace vyrn::db {

namespace {

constexpr std::string_view kOn = "true";

void replaceRows(Database& db, Transaction& tx, const std::vector<StoredTimerEntry>& entries) {
    auto clear = prepareOrDie(db, "DELETE FROM timerQueue", &tx);
    runOrDie(db, clear);
    for (const auto& entry : entries) {
        auto row = prepareOrDie(
            db, "INSERT INTO timerQueue (ruleId, timerId, retrigger, dueAt, counter) VALUES (?, ?, ?, ?, ?)", &tx);
        row.bindAll(entry.RuleID, entry.TimerId, entry.Retrigger ? 1 : 0);
        if (entry.DueAtMs) {
            row.bind(4, *entry.DueAtMs);
        } else {
            row.bindNull(4);
        }
        row.bind(5, entry.Counter);
        runOrDie(db, row);
    }
}

bool enabledIn(Database& db, Transaction& tx) {
    auto select = prepareOrDie(db, "SELECT value FROM settings WHERE key = ? LIMIT 1", &tx);
    select.bind(1, keys::kResumeTimersAfterRestart);
    bool on = false;
    forEachRow(db, select, [&](const Statement& row) { on = row.text(0) == kOn; });
    return on;
}

}  // namespace

bool resumeTimersEnabled(Database& db) { return getSetting(db, keys::kResumeTimersAfterRestart) == kOn; }

std::vector<StoredTimerEntry> getStoredTimerQueue(Database& db) {
    auto select = prepareOrDie(db, "SELECT ruleId, timerId, retrigger, dueAt, counter FROM timerQueue ORDER BY ID");
    std::vector<StoredTimerEntry> entries;
    forEachRow(db, select, [&](const Statement& row) {
        StoredTimerEntry entry;
        entry.RuleID = row.text(0);
        entry.TimerId = row.text(1);
        entry.Retrigger = row.integer(2) != 0;
        if (!row.isNull(3)) entry.DueAtMs = row.integer(3);
        entry.Counter = row.integer(4);
        entries.push_back(std::move(entry));
    });
    return entries;
}

void storeTimerQueue(Database& db, const std::vector<StoredTimerEntry>& entries) {
    Transaction tx = beginOrDie(db);
    if (enabledIn(db, tx)) replaceRows(db, tx, entries);
    commitOrDie(db, tx);
}

void setResumeTimers(Database& db, bool on, const std::vector<StoredTimerEntry>& entries) {
    Transaction tx = beginOrDie(db);
    createSetting(db, tx, keys::kResumeTimersAfterRestart, on ? kOn : std::string_view("false"));
    replaceRows(db, tx, on ? entries : std::vector<StoredTimerEntry>{});
    commitOrDie(db, tx);
}

}  // namespace vyrn::db
