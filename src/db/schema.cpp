#include "db/schema.hpp"

#include "db/statements.hpp"

namespace vyrn::db {

// Declared types matter: they give SQLite's type affinity, which readers rely on.
const std::array<std::string_view, 12> kSchemaStatements = {
    R"(CREATE TABLE IF NOT EXISTS profile (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    profileID TEXT NOT NULL,
    ruleID TEXT NOT NULL,
    activate TEXT,
    enable TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS profileState (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    profileName TEXT NOT NULL,
    profileID TEXT NOT NULL,
    enabled INTEGER NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS settings (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT UNIQUE NOT NULL,
    value TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS servers (
    ID INTEGER UNIQUE,
    endpoint TEXT NOT NULL,
    name TEXT,
    OS TEXT,
    status TEXT,
    local INT
))",
    R"(CREATE TABLE IF NOT EXISTS rule (
    ID TEXT PRIMARY KEY,
    comment TEXT,
    eventType TEXT,
    actionType TEXT,
    disabled NUMERIC
))",
    R"(CREATE TABLE IF NOT EXISTS lists (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    listName TEXT NOT NULL,
    value TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS timer (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    timerId TEXT NOT NULL,
    hr INTEGER NOT NULL,
    min INTEGER NOT NULL,
    sec INTEGER NOT NULL,
    retrigger BOOL NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS timerRuleGroup (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    timerId TEXT NOT NULL,
    ruleGroup TEXT NOT NULL,
    start BOOL NOT NULL,
    stop BOOL NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS schedule (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    scheduleId TEXT NOT NULL,
    cronString TEXT NOT NULL,
    skip INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS scheduleTarget (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    scheduleId TEXT NOT NULL,
    targetType TEXT NOT NULL,
    targetId TEXT NOT NULL
))",
    // Added later than the others: a database of an earlier release gets it at its next start, a
    // restored older backup in the restore.
    R"(CREATE TABLE IF NOT EXISTS timerQueue (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ruleId TEXT NOT NULL,
    timerId TEXT NOT NULL,
    retrigger BOOL NOT NULL,
    dueAt INTEGER,
    counter INTEGER NOT NULL
))",
    // One row: when the rule table was last refilled from the VMS's list (syncedAt) and when a
    // synchronisation has failed since (failedAt, NULL after a success); Unix milliseconds.
    R"(CREATE TABLE IF NOT EXISTS ruleSync (
    ID INTEGER PRIMARY KEY CHECK (ID = 1),
    syncedAt INTEGER,
    failedAt INTEGER
))",
};

// The canonical form drops braces, trims and lowercases, so '{AB-1}' and 'ab-1' share one index
// key. SQLite considers an expression index only when the query spells the same expression, so
// changing the text here without the queries turns their look-ups into table scans.
const std::array<std::string_view, 3> kIndexStatements = {
    "CREATE INDEX IF NOT EXISTS rule_canonical_id ON rule(lower(trim(replace(replace(ID, '{', ''), '}', ''))))",
    "CREATE INDEX IF NOT EXISTS profile_canonical_rule ON profile(lower(trim(replace(replace(ruleID, '{', ''), '}', "
    "''))))",
    "CREATE INDEX IF NOT EXISTS profile_by_group ON profile(profileID)",
};

namespace {

// SQLite cannot switch to WAL inside an open transaction, so this has to run on its own, ahead of
// the other statements.
constexpr std::string_view kWriteAheadLog = "PRAGMA journal_mode=WAL;";

}  // namespace

void createSchema(Database& db) {
    dbExec(db, kWriteAheadLog);
    for (auto statement : kSchemaStatements) dbExec(db, statement);
    for (auto statement : kIndexStatements) dbExec(db, statement);
}

// Stops at the first failing statement and keeps what the earlier ones made, since nothing here
// rolls back. A repeated call passes over those objects and goes on from the gap.
platform::Status createSchema(Connection& connection) {
    if (auto wal = execute(connection, kWriteAheadLog); !wal.ok()) return wal;
    for (auto statement : kSchemaStatements) {
        if (auto made = execute(connection, statement); !made.ok()) return made;
    }
    for (auto statement : kIndexStatements) {
        if (auto made = execute(connection, statement); !made.ok()) return made;
    }
    return {};
}

}  // namespace vyrn::db
