/*
 * Opens a database and passes its ownership to the caller, keeping no global state. initSQLite
 * builds on openDatabaseAt, then prepares the schema, migrates rule IDs and copies the config
 * values into the settings, in that order.
 */
#include "db/program_database.hpp"

#include "db/config_file.hpp"
#include "db/rule_ids.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

Result<std::unique_ptr<Database>> openDatabaseAt(const std::string& path) {
    auto opened = Database::open(sqliteFileUri(path));
    if (!opened) return Error("failed to open database", opened.error());
    return std::move(*opened);
}

Result<std::unique_ptr<Database>> initSQLite() {
    auto opened = openDatabaseAt(platform::programPaths().dbFile.string());
    if (!opened) return Error("failed to initialize database", opened.error());
    Database& db = **opened;
    createSchema(db);
    migrateRuleIDsToCanonical(db);

    auto loaded = loadConfig(db, platform::programPaths().configFile);
    // Returning here destroys the opened database, so the caller gets either a fully prepared one
    // or an error.
    if (!loaded.error.ok()) return Error("failed to load configuration", loaded.error.error());
    const Config& config = loaded.config;
    platform::logDebug("Populating settings table with loaded config", {{"config", maskedConfig(config)}});
    createSettings(db, {{keys::kUsername, config.Username},
                        {keys::kPassword, config.Password},
                        {keys::kPort, config.Port},
                        {keys::kDebug, config.Debug}});
    // Moves only the pointer; the Database that db refers to stays where it is.
    return std::move(*opened);
}

}  // namespace vyrn::db
