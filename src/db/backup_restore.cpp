#include "db/backup_restore.hpp"

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "db/db_handle.hpp"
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

// "2026-04-29_14-05-09", local time.
std::string backupStamp(const platform::Clock& clock) {
    return platform::formatTime(clock.wallNow(), "%Y-%m-%d_%H-%M-%S", false);
}

Status makeBackupDirectory() {
    std::error_code ec;
    fs::create_directories(platform::programPaths().backupDir, ec);
    if (ec) return Error("failed to create backup directory", Error(ec.message()));
    fs::permissions(platform::programPaths().backupDir, fs::perms(0755), ec);
    return {};
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

// A name that is not listed as a backup (no ".db" at the end) while its file is being written.
fs::path partialName(const fs::path& path) {
    fs::path partial = path;
    partial += ".partial";
    return partial;
}

// Writes `path` whole or not at all: `copy` fills a file under a name that is not listed as a
// backup, which is renamed into place once complete.
Status writeWhole(const fs::path& path, const std::function<Status(const std::string&)>& copy) {
    const fs::path partial = partialName(path);
    if (auto copied = copy(partial.string()); !copied.ok()) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return copied;
    }
    return platform::renameDurably(partial, path);
}

void removeIfPresent(const fs::path& path, const char* record) {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
        platform::logWarn(record, {{"file", path.string()}, {"err", ec.message()}});
    }
}

}  // namespace

Status backupDatabase(const platform::Clock& clock) {
    if (auto made = makeBackupDirectory(); !made.ok()) return made;
    const fs::path path = platform::programPaths().backupDir / ("nxrules_backup_" + backupStamp(clock) + ".db");
    // A connection of the pool, so a restore under way holds the backup back until it is done.
    auto written = writeWhole(path, [](const std::string& partial) { return handle().copyTo(partial); });
    if (!written.ok()) return Error("failed to create database backup", written.error());
    platform::logInfo("Database backup created successfully", {{"backupPath", path.string()}});
    return {};
}

Status restoreDatabase(std::string_view backupFilename, const platform::Clock& clock) {
    const auto& paths = platform::programPaths();
    const fs::path backupPath = paths.backupDir / std::string(backupFilename);
    std::error_code ec;
    if (!isPlainFileName(backupFilename) || !fs::exists(backupPath, ec)) {
        return Error("backup file not found: " + backupPath.string());
    }
    // The backup is copied beside the database and checked there: what is swapped in is exactly
    // what was checked, and a failure so far leaves the database alone.
    const fs::path incoming = fs::path(paths.dbFile).concat(".restoring");
    auto refuse = [&](const Error& cause) {
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return Error("failed to restore database", cause);
    };
    if (auto copied = platform::copyFile(backupPath, incoming); !copied.ok()) return refuse(copied.error());
    if (auto checked = checkDatabaseFile(incoming.string(), kRequiredTables); !checked.ok()) {
        return refuse(checked.error());
    }
    if (auto made = makeBackupDirectory(); !made.ok()) return refuse(made.error());
    const fs::path preRestore = paths.backupDir / ("pre_restore_backup_" + backupStamp(clock) + ".db");

    Database& database = handle();
    Status swapped = database.exclusively([&]() -> Status {
        // Every database operation waits from here: the copy of the database as it is now holds
        // every change made before the restore, the write-ahead log's included. The pool is held
        // back, so the copy comes from a connection of its own.
        auto saved = writeWhole(preRestore, [&](const std::string& partial) -> Status {
            auto connection = database.connect();
            if (!connection) return connection.error();
            return copyDatabase(**connection, partial);
        });
        if (!saved.ok()) {
            platform::logError("Failed to create pre-restore backup", {{"err", saved.error().text()}});
        }
        // The log folded into the file and emptied: no frame of the old database may stay beside
        // the new file, which would read them as its own.
        if (auto live = database.connect(); live) {
            if (auto folded = execute(**live, "PRAGMA wal_checkpoint(TRUNCATE)"); !folded.ok()) {
                platform::logWarn("Failed to checkpoint WAL before restore", {{"err", folded.error().text()}});
            }
        }
        removeIfPresent(fs::path(paths.dbFile).concat("-wal"), "Failed to remove WAL file");
        removeIfPresent(fs::path(paths.dbFile).concat("-shm"), "Failed to remove SHM file");
        if (auto placed = platform::renameDurably(incoming, paths.dbFile); !placed.ok()) {
            return Error("failed to restore database", placed.error());
        }
        auto reopened = database.connect();
        Status opens = reopened ? execute(**reopened, "SELECT count(*) FROM sqlite_master") : reopened.error();
        if (!opens.ok()) {
            // The file that was checked does not open in place: the database as it was goes back.
            platform::logError("Failed to open the restored database", {{"err", opens.error().text()}});
            const fs::path back = fs::path(paths.dbFile).concat(".returning");
            if (platform::copyFile(preRestore, back).ok()) (void)platform::renameDurably(back, paths.dbFile);
            return Error("failed to reinitialize database after restore", opens.error());
        }
        return {};
    });
    if (!swapped.ok()) {
        fs::remove(incoming, ec);
        return swapped;
    }
    // A backup of an older release may lack tables added since.
    createSchema();
    platform::logInfo("Database restored successfully", {{"backupPath", backupPath.string()}});
    return {};
}

Status purgeBackups() {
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
