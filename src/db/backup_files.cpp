/*
 * Makes the backup directory when it is missing and lists the database backups found in a
 * directory. getBackupFiles runs both in that order, so a first listing gives an empty list rather
 * than an error.
 */
#include "db/backup_files.hpp"

#include <algorithm>

#include "platform/paths.hpp"

namespace vyrn::db {

platform::Status makeBackupDirectory() {
    namespace fs = std::filesystem;
    const fs::path& directory = platform::programPaths().backupDir;
    std::error_code ec;
    // A directory that is there keeps the mode its owner gave it.
    if (!fs::create_directories(directory, ec) || ec) {
        // create_directories also returns false, with no error set, when the directory already
        // exists; that counts as success.
        if (ec) return platform::Error("failed to create backup directory", platform::Error(ec.message()));
        return {};
    }
    // The umask may have cut the mode at creation. Parents made on the way keep theirs, and a
    // failure here is ignored.
    fs::permissions(directory, fs::perms(0755), ec);
    return {};
}

platform::Result<std::vector<std::string>> listBackupFiles(const std::filesystem::path& directory) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return platform::Error("failed to read backup directory", platform::Error(ec.message()));
    struct Entry {
        std::string name;
        fs::file_time_type modified;
    };
    std::vector<Entry> entries;
    for (const auto& entry : it) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        std::string name = entry.path().filename().string();
        // The length test comes first, since size() - 3 would wrap around for a shorter name.
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".db") != 0) continue;
        auto modified = entry.last_write_time(entryError);
        // A file that vanished since it was listed is left out.
        if (entryError) continue;
        entries.push_back({std::move(name), modified});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal times fall back on the name, descending.
        return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& e : entries) names.push_back(std::move(e.name));
    return names;
}

platform::Result<std::vector<std::string>> getBackupFiles() {
    if (auto made = makeBackupDirectory(); !made.ok()) return made.error();
    return listBackupFiles(platform::programPaths().backupDir);
}

}  // namespace vyrn::db
