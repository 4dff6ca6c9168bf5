#include "db/backup_restore.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include "db/backup_files.hpp"
#include "db/backup_temporaries.hpp"
#include "db/schema.hpp"
#include "platform/file_io.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "platform/time_text.hpp"

namespace vyrn::db {

namespace fs = std::filesystem;
using platform::Error;
using platform::Status;

namespace {

// Tables every database of this program has held; a file without them is something else.
const std::vector<std::string> kRequiredTables = {"settings", "profile", "rule"};

// One backup, restore or purge at a time; the later ones wait. Two restores at once would each
// swap in and check a file while the other replaces it, and a purge could take the copy a
// restore falls back on.
std::mutex maintenanceMutex;

// "2026-04-29_14-05-09", local time.
std::string backupStamp(const platform::Clock& clock) {
    return platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false);
}

// "pre_restore_backup_<stamp>.db", or with "_2", "_3" ... after the stamp when a file of a restore
// in the same second holds that name: each pre-restore copy holds a database that may exist
// nowhere else (two restores of one double click: the first copy holds the database from before
// both). A directory in the way is no copy; the rename onto it fails and the restore with it.
fs::path unusedPreRestoreName(const std::string& stamp) {
    const fs::path& directory = platform::programPaths().backupDir;
    fs::path path = directory / ("pre_restore_backup_" + stamp + ".db");
    auto heldByAFile = [](const fs::path& candidate) {
        std::error_code ec;
        auto status = fs::symlink_status(candidate, ec);
        return fs::exists(status) && !fs::is_directory(status);
    };
    for (int suffix = 2; heldByAFile(path); ++suffix) {
        path = directory / ("pre_restore_backup_" + stamp + "_" + std::to_string(suffix) + ".db");
    }
    return path;
}

// Writes `path` whole or not at all: `fill` writes a database into an empty file of a name of
// its own (not listed as a backup), which is renamed into place once complete.
Status writeWhole(const fs::path& path, const std::function<Status(const std::string&)>& fill) {
    auto temporary = TemporaryFile::beside(path);
    if (!temporary) return temporary.error();
    if (auto created = platform::createExclusively(temporary->path()); !created.error.ok()) return created.error;
    // SQLite reads its file names as UTF-8 on every platform.
    if (auto filled = fill(platform::pathUtf8(temporary->path())); !filled.ok()) return filled;
    return platform::renameDurably(temporary->path(), path);
}

void removeIfPresent(const fs::path& path, const char* record) {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
        platform::logWarn(record, {{"file", path.string()}, {"err", ec.message()}});
    }
}

// The log files of the database in place: no frame of one database may stay beside another
// file, which would read them as its own.
void removeLogFiles() {
    const fs::path& database = platform::programPaths().dbFile;
    removeIfPresent(fs::path(database).concat("-wal"), "Failed to remove WAL file");
    removeIfPresent(fs::path(database).concat("-shm"), "Failed to remove SHM file");
}

// Copies `from` in place of the database, whole or not at all.
Status placeCopyOf(const fs::path& from) {
    const fs::path& database = platform::programPaths().dbFile;
    auto temporary = TemporaryFile::beside(database);
    if (!temporary) return temporary.error();
    if (auto copied = platform::copyToNewFile(from, temporary->path()); !copied.ok()) return copied;
    return platform::renameDurably(temporary->path(), database);
}

// The database now in place, as every user will find it: checked, and given the tables that a
// backup of an older release lacks.
Status readyInPlace(Database& database) {
    auto connection = database.connect();
    if (!connection) return connection.error();
    if (auto checked = checkDatabase(**connection, kRequiredTables); !checked.ok()) return checked;
    return createSchema(**connection);
}

// The swap, while no one else uses the database: the database as it is goes to `preRestore`,
// `incoming` takes its place, and when that does not pass its check, the copy goes back.
Status swapIn(Database& database, const fs::path& incoming, const fs::path& preRestore) {
    // The copy of the database as it is now holds every change made before the restore, the
    // write-ahead log's included. The pool is held back, so it comes from a connection of its own.
    auto saved = writeWhole(preRestore, [&](const std::string& partial) -> Status {
        auto connection = database.connect();
        if (!connection) return connection.error();
        return copyDatabase(**connection, partial);
    });
    if (!saved.ok()) {
        // Without it, a database that fails its check in place could not be undone.
        platform::logError("Failed to create pre-restore backup", {{"err", saved.error().text()}});
        return Error("failed to restore database", Error("failed to create pre-restore backup", saved.error()));
    }
    // The log folded into the file and emptied before the files go.
    if (auto live = database.connect(); live) {
        if (auto folded = execute(**live, "PRAGMA wal_checkpoint(TRUNCATE)"); !folded.ok()) {
            platform::logWarn("Failed to checkpoint WAL before restore", {{"err", folded.error().text()}});
        }
    }
    removeLogFiles();
    if (auto placed = platform::renameDurably(incoming, platform::programPaths().dbFile); !placed.ok()) {
        return Error("failed to restore database", placed.error());
    }
    Status ready = readyInPlace(database);
    if (ready.ok()) return {};
    // What was checked beside the database is not what is in place now (a log file that stayed,
    // a fault of the disk): the database as it was goes back.
    platform::logError("The restored database failed its check", {{"err", ready.error().text()}});
    removeLogFiles();
    if (auto back = placeCopyOf(preRestore); !back.ok()) {
        platform::logError("Failed to put back the database as it was",
                           {{"backupPath", preRestore.string()}, {"err", back.error().text()}});
        return Error("failed to restore database",
                     Error("the restored database failed its check (" + ready.error().text() +
                               ") and the database as it was could not be put back from " + preRestore.string(),
                           back.error()));
    }
    platform::logInfo("Put back the database as it was", {{"backupPath", preRestore.string()}});
    return Error("failed to restore database",
                 Error("the restored database failed its check, the database as it was is back", ready.error()));
}

}  // namespace

Status backupDatabase(Database& db, const platform::Clock& clock) {
    std::lock_guard maintenance(maintenanceMutex);
    removeLeftoverTemporaries();
    if (auto made = makeBackupDirectory(); !made.ok()) return made;
    const fs::path path = platform::programPaths().backupDir / ("nxrules_backup_" + backupStamp(clock) + ".db");
    // A connection of the pool: one read transaction, while the others go on writing.
    auto written = writeWhole(path, [&db](const std::string& partial) { return db.copyTo(partial); });
    if (!written.ok()) return Error("failed to create database backup", written.error());
    platform::logInfo("Database backup created successfully", {{"backupPath", path.string()}});
    return {};
}

Status restoreDatabase(Database& db, std::string_view backupFilename, const platform::Clock& clock) {
    const auto& paths = platform::programPaths();
    // Only a plain name stays inside the backup directory: joined on, "D:x.db" names a file of
    // drive D on Windows and "../x.db" one beside it. The message names the backup directory with
    // the name as given after it, never the place a join would have reached.
    if (!platform::isPlainFileName(backupFilename)) {
        return Error("backup file not found: " + platform::pathUtf8(paths.backupDir / "") +
                     std::string(backupFilename));
    }
    const fs::path backupPath = paths.backupDir / platform::pathFromUtf8(backupFilename);
    std::error_code ec;
    if (!fs::exists(backupPath, ec)) return Error("backup file not found: " + backupPath.string());
    std::lock_guard maintenance(maintenanceMutex);
    removeLeftoverTemporaries();
    // The backup is copied beside the database, under a name no one else writes, and checked
    // there: what is swapped in is exactly what was checked, and a failure so far leaves the
    // database alone. The copy and the check take their time while the database is in use.
    auto incoming = TemporaryFile::beside(paths.dbFile);
    if (!incoming) return Error("failed to restore database", incoming.error());
    if (auto copied = platform::copyToNewFile(backupPath, incoming->path()); !copied.ok()) {
        return Error("failed to restore database", copied.error());
    }
    if (auto checked = checkDatabaseFile(platform::pathUtf8(incoming->path()), kRequiredTables); !checked.ok()) {
        return Error("failed to restore database", checked.error());
    }
    if (auto made = makeBackupDirectory(); !made.ok()) return Error("failed to restore database", made.error());
    const fs::path preRestore = unusedPreRestoreName(backupStamp(clock));

    // Every database operation waits from here until the new database is in place and ready.
    platform::logInfo("Restoring database", {{"backupPath", backupPath.string()}});
    if (auto swapped = db.exclusively([&] { return swapIn(db, incoming->path(), preRestore); }); !swapped.ok()) {
        return swapped;
    }
    platform::logInfo("Database restored successfully", {{"backupPath", backupPath.string()}});
    return {};
}

Status purgeBackups() {
    std::lock_guard maintenance(maintenanceMutex);
    const fs::path& directory = platform::programPaths().backupDir;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return Error("failed to read backup directory", Error(ec.message()));
    std::int64_t deleted = 0;
    for (const auto& entry : it) {
        std::error_code entryError;
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(entryError) || !name.ends_with(".db")) continue;
        if (fs::remove(entry.path(), entryError)) {
            ++deleted;
        } else {
            platform::logError("Failed to delete backup file", {{"file", name}, {"err", entryError.message()}});
        }
    }
    platform::logInfo("Purged backup files", {{"deletedCount", deleted}});
    return {};
}

}  // namespace vyrn::db
