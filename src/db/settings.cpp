#include "db/settings.hpp"

#include "db/db_handle.hpp"
#include "db/sealing.hpp"
#include "db/settings_keys.hpp"
#include "platform/log.hpp"

namespace vyrn::db {

using platform::logError;

void createSetting(std::string_view key, std::string_view value) {
    std::string stored(value);
    if (isSealedKey(key)) {
        auto sealed = encryptPassword(value);
        if (!sealed) fatalStoreError("Password encryption failed:" + sealed.error().text());
        stored = std::move(*sealed);
    }
    auto stmt = handle().prepare(
        "INSERT INTO settings (key, value) VALUES (?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!stmt) fatalStoreError(stmt.error().text());
    stmt->bindAll(key, std::string_view(stored));
    if (auto error = stmt->run()) fatalStoreError(error->text());
}

std::string getSetting(std::string_view key) {
    auto stmt = handle().prepare("SELECT value FROM settings WHERE key = ? LIMIT 1");
    if (!stmt) {
        logError("Error querying settings", {{"err", stmt.error().text()}});
        return {};
    }
    stmt->bind(1, key);
    switch (stmt->step()) {
        case Step::Done: return {};
        case Step::Error:
            logError("Error querying settings", {{"err", stmt->errorText()}});
            return {};
        case Step::Row: break;
    }
    if (stmt->isNull(0)) return {};
    std::string value = stmt->text(0);
    if (!isSealedKey(key) || value.empty()) return value;
    auto plain = decryptPassword(value);
    if (!plain) {
        logError("Password decryption failed", {{"err", plain.error().text()}});
        return {};
    }
    return *plain;
}

}  // namespace vyrn::db
