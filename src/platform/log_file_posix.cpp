// The log file's operations on POSIX systems: an O_APPEND descriptor, rename(2) and truncate(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/directories.hpp"
#include "platform/file_io.hpp"
#include "platform/log_file.hpp"

namespace vyrn::platform {

namespace fs = std::filesystem;

namespace {

// The reason comes from errno, so call this straight after the failed system call, before another
// call can overwrite it.
std::string failure(std::string_view what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

class PosixAppendFile final : public AppendFile {
public:
    PosixAppendFile(UniqueFd fd, fs::path path, std::uint64_t size)
        : fd_(std::move(fd)), path_(std::move(path)), size_(size) {}

    Status append(std::string_view bytes) override {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        // write(2) may accept fewer bytes than asked, so the loop goes on from where it stopped:
        // of 100 bytes with 60 taken, the next call offers the 40 that start at offset 60.
        while (left > 0) {
            ssize_t n = ::write(fd_.get(), data, left);
            if (n < 0) {
                // A signal arrived before any byte was written, so the same bytes are offered
                // again.
                if (errno == EINTR) continue;
                // Bytes taken by earlier rounds stay in the file, so appending the whole text
                // again after an error would repeat them.
                return Error(failure("write", path_));
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        return {};
    }

    std::uint64_t sizeAtOpen() const override { return size_; }

private:
    UniqueFd fd_;
    fs::path path_;
    // Measured once when the file is opened; append does not advance it.
    std::uint64_t size_;
};

class PosixLogFileSystem final : public LogFileSystem {
public:
    Result<std::unique_ptr<AppendFile>> openForAppend(const fs::path& path) override {
        // O_CREAT makes only the file itself, so its directory has to exist before the open.
        if (auto made = makeDirectories(path.parent_path()); !made.ok()) return made.error();
        // Records name users and addresses: not for every account of the machine.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640));
        if (!fd.valid()) return Error(failure("open", path));
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return Error(failure("stat", path));
        return std::unique_ptr<AppendFile>(
            std::make_unique<PosixAppendFile>(std::move(fd), path, static_cast<std::uint64_t>(info.st_size)));
    }

    bool exists(const fs::path& path) override {
        struct stat info {};
        // lstat does not follow a symbolic link, so a dangling link counts as existing; any
        // failure, a denied search permission included, reads as absent.
        return ::lstat(path.c_str(), &info) == 0;
    }

    Status rename(const fs::path& from, const fs::path& to) override {
        // An existing target is replaced. A descriptor already open follows the file to its new
        // name, so later appends through it land there until the log is opened again.
        if (::rename(from.c_str(), to.c_str()) != 0) return Error(failure("rename", from));
        return {};
    }

    Status copy(const fs::path& from, const fs::path& to) override { return copyFile(from, to); }

    Status truncate(const fs::path& path) override {
        // Descriptors from openForAppend stay usable: O_APPEND puts their next write at the new
        // end, offset 0.
        if (::truncate(path.c_str(), 0) != 0) return Error(failure("truncate", path));
        return {};
    }
};

}  // namespace

std::unique_ptr<LogFileSystem> platformLogFileSystem() { return std::make_unique<PosixLogFileSystem>(); }

}  // namespace vyrn::platform
