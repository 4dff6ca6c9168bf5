// Whole-file reads and writes with the errno-based messages the log shows ("open PATH: reason").
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::platform {

// Closes a descriptor of the platform's C library (close, or _close on Windows).
void closeDescriptor(int fd);

// A file descriptor, closed when the object goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) closeDescriptor(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) closeDescriptor(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

struct OpenResult {
    UniqueFd fd;
    int errorNumber = 0;  // errno of a failed open
    Status error;         // "open PATH: reason"
};

OpenResult openForReading(const std::filesystem::path& path);
Result<std::string> readAll(int fd, const std::filesystem::path& path);

// Creates the file with the mode when missing, else truncates it and writes it again in place.
Status writeWholeFile(const std::filesystem::path& path, std::string_view content, mode_t mode = 0644);

// Creates the file with the content only when no file of that name exists, synced to disk. The
// content is written to a temporary file beside it and linked into place when complete, so the
// name never shows a partial or empty file, even after a crash, and of processes racing exactly
// one wins. False when the file was already there.
Result<bool> createNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode);

// Replaces the file with the content, synced to disk: written to a temporary file beside it and
// renamed over it, so the name shows the old content or the new, never a partial file.
Status replaceFile(const std::filesystem::path& path, std::string_view content, mode_t mode = 0644);

// Copies the bytes of `src` into `dst` (created with mode 0666 less the umask, or truncated) and
// syncs `dst` to disk. "open PATH: reason", "read ...", "write ..." on failure.
Status copyFile(const std::filesystem::path& src, const std::filesystem::path& dst);

// Creates `path` and opens it for writing, only when nothing of that name exists: an existing
// file, a symbolic link (on Windows any reparse point) or a name another writer has just taken
// makes it fail with "create PATH: reason", so nothing is written through a name planted there.
// The mode as for open(2), less the umask (on Windows only the read-only bit counts).
OpenResult createExclusively(const std::filesystem::path& path, mode_t mode = 0644);

// copyFile into a file that createExclusively makes: `dst` must not exist. A failed copy leaves
// no `dst` behind.
Status copyToNewFile(const std::filesystem::path& src, const std::filesystem::path& dst);

// Renames `from` over `to` and syncs the directory: after a crash `to` names one of the two
// files whole. Both must be in the same directory.
Status renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vyrn::platform
