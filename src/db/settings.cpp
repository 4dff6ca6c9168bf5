#include "db/settings.hpp"

#include "db/sealing.hpp"
#include "db/settings_keys.hpp"
#include "db/statements.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logError;

namespace {

// One statement: the look-up and the write are atomic against other writers of the key, and an
// existing row keeps its ID.
constexpr std::string_view kUpsert =
    "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

std::string storedForm(Database& db, std::string_view key, std::string_view value) {
    if (!isSealedKey(key)) return std::string(value);
    auto sealed = encryptPassword(value);
    if (!sealed) fatalStoreError(db, "Password encryption failed:" + sealed.error().text());
    return std::move(*sealed);
}

void runUpsert(Database& db, Result<Statement> stmt, std::string_view key, std::string_view value) {
    if (!stmt) fatalStoreError(db, stmt.error().text());
    std::string stored = storedForm(db, key, value);
    stmt->bindAll(key, std::string_view(stored));
    if (auto error = stmt->run(); !error.ok()) fatalStoreError(db, error.error().text());
}

}  // namespace

void createSetting(Database& db, std::string_view key, std::string_view value) {
    runUpsert(db, db.prepare(kUpsert), key, value);
}

void createSetting(Database& db, Transaction& tx, std::string_view key, std::string_view value) {
    runUpsert(db, tx.prepare(kUpsert), key, value);
}

void createSettings(Database& db, std::initializer_list<std::pair<std::string_view, std::string_view>> settings) {
    Transaction tx = beginOrDie(db);
    for (const auto& [key, value] : settings) runUpsert(db, tx.prepare(kUpsert), key, value);
    commitOrDie(db, tx);
}

namespace {

// The stored text of a sealed key opened; empty (and logged) when it does not open.
std::string readableForm(std::string_view key, std::string value) {
    // Empty stored text has nothing to open and is returned as it is, without a decryption error
    // in the log.
    if (!isSealedKey(key) || value.empty()) return value;
    auto plain = decryptPassword(value);
    if (!plain) {
        logError("Password decryption failed", {{"err", plain.error().text()}});
        return {};
    }
    return std::move(*plain);
}

}  // namespace

std::string getSetting(Database& db, std::string_view key) {
    auto stmt = db.prepare("SELECT value FROM settings WHERE key = ? LIMIT 1");
    if (!stmt) {
        logError("Error querying settings", {{"err", stmt.error().text()}});
        return {};
    }
    stmt->bind(1, key);
    switch (stmt->step()) {
        case Step::Done: return {};
        case Step::Error: logError("Error querying settings", {{"err", stmt->errorText()}}); return {};
        case Step::Row: break;
    }
    if (stmt->isNull(0)) return {};
    return readableForm(key, stmt->text(0));
}

SettingValues getSettings(Database& db, std::initializer_list<std::string_view> keys) {
    SettingValues values;
    std::string sql = "SELECT key, value FROM settings WHERE key IN (";
    for (std::size_t i = 0; i < keys.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
    for (auto key : keys) values.emplace(key, std::string());
    auto stmt = db.prepare(sql);
    if (!stmt) {
        logError("Error querying settings", {{"err", stmt.error().text()}});
        return values;
    }
    int index = 0;
    for (auto key : keys) stmt->bind(++index, key);
    for (;;) {
        Step step = stmt->step();
        if (step == Step::Done) break;
        if (step == Step::Error) {
            logError("Error querying settings", {{"err", stmt->errorText()}});
            break;
        }
        std::string key = stmt->text(0);
        values[key] = readableForm(key, stmt->text(1));
    }
    return values;
}

}  // namespace vyrn::db
