// Backups of the database in var/backup: a consistent copy on demand, putting a backup back in
// place of the database (checked first, swapped in whole), and deleting them all.
#pragma once

#include <string>
#include <string_view>

#include "db/database.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace vyrn::db {

// Backups, restores and purges run one at a time: a later one waits for the one under way. Each
// writes its files under names of their own (made new, never through a symbolic link) and renames
// them into place once whole; what a killed run left is removed by the next backup or restore.
// The calling thread must hold no connection of the database.

// Writes nxrules_backup_<local time>.db into the backup directory (made when missing): a copy of
// the database as it was at one moment, writes under way included or not, never half.
platform::Status backupDatabase(Database& db, const platform::Clock& clock = platform::systemClock());

// Puts the backup of that name (a plain file name in the backup directory) in place of the
// database. The backup must open as a database of this program and pass an integrity check;
// otherwise "failed to restore database: <reason>" and nothing changes. The database as it was
// goes to pre_restore_backup_<local time>.db first, "_2", "_3" ... after the time when a restore
// in the same second has that name (a restore that cannot write it does not go on). The swap
// waits for the database operations under way and holds back new ones until the new database
// has passed its check in place and has every table of this release; when it fails that check,
// the database as it was is put back and the restore fails. A crash at any point leaves the old
// or the new database whole. The schedules loaded elsewhere are the caller's to reload.
platform::Status restoreDatabase(Database& db, std::string_view backupFilename,
                                 const platform::Clock& clock = platform::systemClock());

// Deletes every backup file (regular files ending in ".db"); a file that cannot be deleted is
// logged and the others still go.
platform::Status purgeBackups();

}  // namespace vyrn::db
