// Backups of the database in var/backup: a consistent copy on demand, putting a backup back in
// place of the database (checked first, swapped in whole), and deleting them all.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/error.hpp"

namespace vyrn::db {

// Writes nxrules_backup_<local time>.db into the backup directory (made when missing): a copy of
// the database as it was at one moment, writes under way included or not, never half.
platform::Status backupDatabase(const platform::Clock& clock = platform::systemClock());

// Puts the backup of that name (a plain file name in the backup directory) in place of the
// database. The backup must open as a database of this program and pass an integrity check;
// otherwise "failed to restore database: <reason>" and nothing changes. The database as it was
// goes to pre_restore_backup_<local time>.db first. The swap waits for the database operations
// under way and holds back new ones; a crash at any point leaves the old or the new database
// whole. The schedules loaded elsewhere are the caller's to reload.
platform::Status restoreDatabase(std::string_view backupFilename,
                                 const platform::Clock& clock = platform::systemClock());

// Deletes every backup file (regular files ending in ".db"); a file that cannot be deleted is
// logged and the others still go.
platform::Status purgeBackups();

}  // namespace vyrn::db
