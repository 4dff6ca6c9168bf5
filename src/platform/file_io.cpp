/*
 * Opens, reads and writes files through POSIX calls, with UniqueFd closing descriptors on early
 * returns. Failures come back as values that name the step and the path. Reading takes two calls:
 * openForReading() hands over an owned descriptor, which readAll() then borrows without closing.
 */
#include "platform/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vyrn::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test, a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

OpenResult openForReading(const std::filesystem::path& path) {
    OpenResult result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The raw number stays beside the text so that a caller can tell causes such as ENOENT and
        // EACCES apart.
        result.errorNumber = errno;
        result.error = Error("open " + path.string() + ": " + std::strerror(errno));
        return result;
    }
    result.fd = UniqueFd(fd);
    return result;
}

Result<std::string> readAll(int fd, const std::filesystem::path& path) {
    std::string content;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return content;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error("read " + path.string() + ": " + std::strerror(errno));
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
}

Status writeWholeFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    // An existing file is emptied at this point and keeps its permissions; `mode` applies only to
    // a new one.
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
        // write may accept only part of the data, so the next round starts after the accepted
        // bytes.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // release() takes the descriptor from the guard, so it is closed once and a failing close can
    // be reported.
    if (::close(fd.release()) != 0) return Error("close " + path.string() + ": " + std::strerror(errno));
    return {};
}

Result<bool> createNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    // O_EXCL makes the existence test and the creation one step: an existing file stays untouched
    // and the result is false, not an error.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd.valid()) {
        if (errno == EEXIST) return false;
        return Error("create " + path.string() + ": " + std::strerror(errno));
    }
    bool written = ::write(fd.get(), content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // Success is reported only after the content has been flushed to storage.
    bool synced = ::fsync(fd.get()) == 0;
    bool closed = ::close(fd.release()) == 0;
    if (!written || !synced || !closed) {
        ::unlink(path.c_str());
        return Error("write " + path.string() + ": " + std::strerror(errno));
    }
    return true;
}

}  // namespace vyrn::platform
