/*
 * Keeps one Database for the whole process behind a mutex and lends it out by reference.
 * openDatabaseAt installs it, handle() hands it to callers, and closeDatabase moves it aside
 * without destroying it, so references already lent stay valid. initSQLite must run before other
 * code relies on the tables or the stored settings.
 */
#include "db/db_handle.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "db/config_file.hpp"
#include "db/rule_ids.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

namespace {
std::mutex handleMutex;
std::unique_ptr<Database> openHandle;
// Closed handles, kept until the process ends (see closeDatabase).
std::vector<std::unique_ptr<Database>> closedHandles;

// False again once a new database has been opened, even though closedHandles still holds the
// earlier one.
bool closedAfterUse() {
    std::lock_guard lock(handleMutex);
    return !openHandle && !closedHandles.empty();
}
}  // namespace

Status openDatabaseAt(const std::string& path) {
    auto opened = Database::open(sqliteFileUri(path));
    if (!opened) return Error("failed to open database", opened.error());
    std::lock_guard lock(handleMutex);
    // Assigning over a handle that is still open destroys that Database, so no reference to it may
    // be in use here.
    openHandle = std::move(*opened);
    return {};
}

Status initDatabase() { return openDatabaseAt(platform::programPaths().dbFile.string()); }

bool isDatabaseOpen() {
    std::lock_guard lock(handleMutex);
    return openHandle != nullptr;
}

Database& handle() {
    {
        std::lock_guard lock(handleMutex);
        if (openHandle) return *openHandle;
    }
    // closedAfterUse locks handleMutex itself, and std::mutex is not recursive, so the block above
    // has to release it first.
    if (closedAfterUse()) throw DatabaseClosed("sql: database is closed");
    platform::fatal("sql: database is closed");
}

Status closeDatabase() {
    Database* closing = nullptr;
    {
        std::lock_guard lock(handleMutex);
        if (!openHandle) return {};
        closing = openHandle.get();
        closedHandles.push_back(std::move(openHandle));
    }
    // Runs outside the lock, so threads calling handle() are not held up while connections close.
    return closing->close();
}

Status initSQLite() {
    if (auto error = initDatabase(); !error.ok()) return Error("failed to initialize database", error.error());
    Database& db = handle();
    createSchema(db);
    migrateRuleIDsToCanonical(db);

    auto loaded = loadConfig(db, platform::programPaths().configFile);
    if (!loaded.error.ok()) return Error("failed to load configuration", loaded.error.error());
    const Config& config = loaded.config;
    // The config carries the password, so only its masked form goes to the log.
    platform::logDebug("Populating settings table with loaded config", {{"config", maskedConfig(config)}});
    createSettings(db, {{keys::kUsername, config.Username},
                        {keys::kPassword, config.Password},
                        {keys::kPort, config.Port},
                        {keys::kDebug, config.Debug}});
    return {};
}

}  // namespace vyrn::db
