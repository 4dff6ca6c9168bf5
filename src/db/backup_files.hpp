// The database backups kept in var/backup.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::db {

// Names of the regular files ending in ".db" in the directory, newest first.
platform::Result<std::vector<std::string>> listBackupFiles(const std::filesystem::path& directory);
// The same for the program's backup directory.
platform::Result<std::vector<std::string>> getBackupFiles();

}  // namespace vyrn::db
