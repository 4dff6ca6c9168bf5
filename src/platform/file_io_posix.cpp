// Whole-file reads and writes on POSIX systems: descriptors, and link/rename with directory syncs
// for the replacements that must be atomic and durable.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/crypto.hpp"
#include "platform/file_io.hpp"

namespace vyrn::platform {

// The result of close is dropped here, so the writers below that must report a failed close call
// ::close themselves.
void closeDescriptor(int fd) { ::close(fd); }

OpenResult openForReading(const std::filesystem::path& path) {
    OpenResult result;
    // O_CLOEXEC keeps the descriptor from being inherited by a program this process starts with
    // exec.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A copy for callers that branch on the kind of failure; the text in `error` is for
        // people.
        result.errorNumber = errno;
        result.error = Error("open " + path.string() + ": " + std::strerror(errno));
        return result;
    }
    result.fd = UniqueFd(fd);
    return result;
}

// Reads from the descriptor's current position, not from the start of the file. The descriptor
// stays open and belongs to the caller; `path` serves the error message alone.
Result<std::string> readAll(int fd, const std::filesystem::path& path) {
    std::string content;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero means end of file, so an empty file gives an empty string and no error.
        if (n == 0) return content;
        if (n < 0) {
            // A signal arrived before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            return Error("read " + path.string() + ": " + std::strerror(errno));
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
}

// The old content is gone as soon as the open succeeds, so a failure later leaves a shortened
// file. `mode` counts only when the file is created, and nothing is synced here; replaceFile is
// the durable way.
Status writeWholeFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid()) return Error("open " + path.string() + ": " + std::strerror(errno));
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error("write " + path.string() + ": " + std::strerror(errno));
        }
        // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next round
        // offers the 5904 that follow.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Closed by hand because some file systems report a failed write only at close. release()
    // comes first, so the destructor can't close the same number again after another thread has
    // been given it.
    if (::close(fd.release()) != 0) return Error("close " + path.string() + ": " + std::strerror(errno));
    return {};
}

namespace {

// Writes a private file of a name no other writer uses, fully and synced; removed again on failure.
Status writeNewSyncedFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd.valid()) return Error("create " + path.string() + ": " + std::strerror(errno));
    bool written = ::write(fd.get(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
    bool synced = written && ::fsync(fd.get()) == 0;
    int writeErrno = errno;
    bool closed = ::close(fd.release()) == 0;
    if (!written || !synced || !closed) {
        ::unlink(path.c_str());
        return Error("write " + path.string() + ": " + std::strerror(writeErrno));
    }
    return {};
}

// Syncing a file does not make its directory entry durable; that takes an fsync of the directory.
// Failures are ignored, as the link or rename has already taken effect by then.
void syncDirectory(const std::filesystem::path& dir) {
    // A bare name such as "state.json" has an empty parent path, which stands for the current
    // directory.
    UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) (void)::fsync(fd.get());
}

}  // namespace

Result<bool> createNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    // The content goes to a temporary file first and is linked into place only once complete: a
    // crash leaves no half-written file under the name, and of writers racing, the first link wins.
    auto randomPart = randomBytes(8);
    if (!randomPart) return Error("create " + path.string(), randomPart.error());
    std::filesystem::path temporary = path;
    // The suffix goes onto the full path, so the temporary file lands in the same directory and
    // thus on the same file system, which link and rename both need. Eight random bytes become 16
    // hex digits.
    temporary += ".tmp-" + hexEncode(*randomPart);
    if (auto written = writeNewSyncedFile(temporary, content, mode); !written.ok()) return written.error();
    // link refuses an existing name, where rename would silently replace it; this is what lets
    // exactly one writer win.
    int linked = ::link(temporary.c_str(), path.c_str());
    // Saved at once, since the unlink that follows may change errno. That unlink runs in either
    // case: after a successful link the file lives on under `path`.
    int linkErrno = errno;
    ::unlink(temporary.c_str());
    if (linked != 0) {
        if (linkErrno == EEXIST) return false;
        return Error("create " + path.string() + ": " + std::strerror(linkErrno));
    }
    syncDirectory(path.parent_path());
    return true;
}

// The name gets a new file, so a process that has the old one open keeps reading the old content.
// The chmod comes before the rename, so the name never shows the narrower mode: 0666 under umask
// 022 is created as 0644 and then widened.
Status replaceFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    auto randomPart = randomBytes(8);
    if (!randomPart) return Error("write " + path.string(), randomPart.error());
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + hexEncode(*randomPart);
    if (auto written = writeNewSyncedFile(temporary, content, mode); !written.ok()) return written.error();
    // The mode asked for, whatever the umask took away from the new file.
    (void)::chmod(temporary.c_str(), mode);
    if (auto renamed = renameDurably(temporary, path); !renamed.ok()) {
        ::unlink(temporary.c_str());
        return renamed.error();
    }
    return {};
}

namespace {

// Copies what is left of `in` into `out` and syncs `out` to disk; `out` is closed here.
Status copyInto(int in, UniqueFd out, const std::filesystem::path& src, const std::filesystem::path& dst) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error("read " + src.string() + ": " + std::strerror(errno));
        if (got == 0) break;
        // Each block is written out fully before the next read reuses the buffer. If 40000 of
        // 65536 bytes are taken, the next write starts at buffer + 40000 with 25536 left.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out.get(), buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return Error("write " + dst.string() + ": " + std::strerror(errno));
            done += put;
        }
    }
    // Must come before the close, as it needs the open descriptor.
    if (::fsync(out.get()) != 0) return Error("sync " + dst.string() + ": " + std::strerror(errno));
    if (::close(out.release()) != 0) return Error("close " + dst.string() + ": " + std::strerror(errno));
    return {};
}

}  // namespace

Status copyFile(const std::filesystem::path& src, const std::filesystem::path& dst) {
    // The source is opened first, so a missing or unreadable one leaves an existing `dst`
    // untruncated.
    OpenResult in = openForReading(src);
    if (!in.error.ok()) return in.error;
    UniqueFd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out.valid()) return Error("open " + dst.string() + ": " + std::strerror(errno));
    return copyInto(in.fd.get(), std::move(out), src, dst);
}

OpenResult createExclusively(const std::filesystem::path& path, mode_t mode) {
    OpenResult result;
    // O_EXCL alone already refuses a symbolic link of that name; O_NOFOLLOW says so twice.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // Lets a caller tell a name already taken (EEXIST) from other failures.
        result.errorNumber = errno;
        result.error = Error("create " + path.string() + ": " + std::strerror(errno));
        return result;
    }
    result.fd = UniqueFd(fd);
    return result;
}

Status copyToNewFile(const std::filesystem::path& src, const std::filesystem::path& dst) {
    OpenResult in = openForReading(src);
    if (!in.error.ok()) return in.error;
    OpenResult out = createExclusively(dst, 0666);
    // Returns without an unlink: the file of that name, if there is one, is not ours to delete.
    if (!out.error.ok()) return out.error;
    Status copied = copyInto(in.fd.get(), std::move(out.fd), src, dst);
    // Reached only when this call created `dst`, so it removes nothing but its own partial copy.
    if (!copied.ok()) ::unlink(dst.c_str());
    return copied;
}

Status renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return Error("rename " + from.string() + " " + to.string() + ": " + std::strerror(errno));
    }
    // One sync covers both the removed and the new entry, because the two names share a directory.
    syncDirectory(to.parent_path());
    return {};
}

}  // namespace vyrn::platform
