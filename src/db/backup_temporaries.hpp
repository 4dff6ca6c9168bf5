// The temporary files of backups and restores: a name of their own beside the file they become,
// removed when done, and the ones a killed run left behind, swept by the next run.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::db {

// A file name `<final name>.tmp-<16 random hex digits>` beside a final name, taken by no other
// file. Whatever is left under it when the object goes is removed, with the journal and log
// files SQLite keeps beside it; a file renamed into place has left already.
class TemporaryFile {
public:
    // The name only: the file itself is made by platform::createExclusively or copyToNewFile,
    // which refuse a name that is taken.
    static platform::Result<TemporaryFile> beside(const std::filesystem::path& finalPath);

    TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// The final name a temporary file name was made for (SQLite's "-journal", "-wal" or "-shm" after
// it included); none for any other name.
std::optional<std::string_view> finalNameOfTemporary(std::string_view name);

// Removes the temporary files of backups and restores that a killed run left in the backup
// directory and beside the database. Only while no backup or restore is under way.
void removeLeftoverTemporaries();

}  // namespace vyrn::db
