// The database backups kept in var/backup.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::db {

// Makes the program's backup directory (rwxr-xr-x), and its parents, when missing. "failed to
// create backup directory: <cause>".
platform::Status makeBackupDirectory();

// Names of the regular files ending in ".db" in the directory, newest first.
platform::Result<std::vector<std::string>> listBackupFiles(const std::filesystem::path& directory);
// The same for the program's backup directory, made first when missing.
platform::Result<std::vector<std::string>> getBackupFiles();

}  // namespace vyrn::db
