/*
 * Names temporary files, recognises such names again and deletes the files behind them. A
 * TemporaryFile deletes its file and the side files when it is destroyed;
 * removeLeftoverTemporaries sweeps two directories for those whose destructor never ran. Both
 * directions share the marker and the digit count, so a change to the name format must keep beside
 * and finalNameOfTemporary in step.
 */
#include "db/backup_temporaries.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = ".tmp-";
constexpr std::size_t kRandomBytes = 8;
constexpr std::size_t kRandomDigits = 2 * kRandomBytes;
// What SQLite keeps beside a database file it writes: a temporary one written by the online
// backup gets a rollback journal, one that is checked may get a log while it is open.
constexpr std::array<std::string_view, 3> kSideFiles = {"-journal", "-wal", "-shm"};

void removeIfPresent(const fs::path& path) {
    std::error_code ec;
    // remove returns false with no error when nothing was there, the usual case once a file has
    // been renamed into place.
    if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
        platform::logWarn("Failed to remove temporary file",
                          {{"file", platform::pathUtf8(path)}, {"err", ec.message()}});
    }
}

void removeWithSideFiles(const fs::path& path) {
    removeIfPresent(path);
    for (auto suffix : kSideFiles) removeIfPresent(fs::path(path) += suffix);
}

bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files in `directory` whose final names `ours` accepts; subdirectories
// stay whatever their names.
void sweep(const fs::path& directory, const std::function<bool(std::string_view)>& ours) {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    // Collected first and deleted after the walk, because deleting entries during it leaves open
    // what the iterator still sees.
    std::vector<fs::path> leftovers;
    // A directory that cannot be read ends the loop; what was collected up to then is still
    // removed.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = platform::pathUtf8(it->path().filename());
        auto finalName = finalNameOfTemporary(name);
        std::error_code typeError;
        if (finalName && ours(*finalName) && !it->is_directory(typeError)) leftovers.push_back(it->path());
    }
    for (const auto& path : leftovers) {
        platform::logInfo("Removing a temporary file of an interrupted backup or restore",
                          {{"file", platform::pathUtf8(path)}});
        // No side files here: finalNameOfTemporary accepts their names too, so the walk has
        // collected them as entries of their own.
        removeIfPresent(path);
    }
}

}  // namespace

platform::Result<TemporaryFile> TemporaryFile::beside(const fs::path& finalPath) {
    auto random = platform::randomBytes(kRandomBytes);
    if (!random) return platform::Error("failed to name a temporary file", random.error());
    fs::path path = finalPath;
    // Appending to the whole path keeps the file in the directory of its final name, so the later
    // rename stays within one directory.
    path += std::string(kMarker) + platform::hexEncode(*random);
    return TemporaryFile(std::move(path));
}

TemporaryFile::~TemporaryFile() {
    // A moved-from object has an empty path and deletes nothing.
    if (!path_.empty()) removeWithSideFiles(path_);
}

// For example "a.db.tmp-0123456789abcdef-wal" loses "-wal", then the 16 digits, then ".tmp-", and
// gives "a.db". The result points into the caller's `name`, which must outlive it.
std::optional<std::string_view> finalNameOfTemporary(std::string_view name) {
    for (auto suffix : kSideFiles) {
        if (name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    // Marker and digits take 21 characters; a name of just that length has no final name before
    // them and is refused.
    if (name.size() <= kMarker.size() + kRandomDigits) return std::nullopt;
    if (!isLowerHex(name.substr(name.size() - kRandomDigits))) return std::nullopt;
    name.remove_suffix(kRandomDigits);
    if (!name.ends_with(kMarker)) return std::nullopt;
    name.remove_suffix(kMarker.size());
    return name;
}

void removeLeftoverTemporaries() {
    const auto& paths = platform::programPaths();
    sweep(paths.backupDir, [](std::string_view finalName) {
        return finalName.ends_with(".db") &&
               (finalName.starts_with("nxrules_backup_") || finalName.starts_with("pre_restore_backup_"));
    });
    const std::string database = platform::pathUtf8(paths.dbFile.filename());
    sweep(paths.dbFile.parent_path(), [&](std::string_view finalName) { return finalName == database; });
}

}  // namespace vyrn::db
