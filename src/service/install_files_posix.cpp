#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "service/install_files.hpp"

namespace vyrn::service {

namespace {

// Takes the error number by value, because building the message may itself change errno.
platform::Error errnoError(const std::string& operation, const std::filesystem::path& path, int errorNumber) {
    return platform::Error(operation + " " + path.string() + ": " + std::strerror(errorNumber));
}

// write() may take fewer bytes than it is offered: if 4 of 10 are taken, the loop offers the
// remaining 6. A call interrupted by a signal is repeated with the same bytes.
platform::Status writeAll(int fd, std::string_view content, const std::filesystem::path& path) {
    while (!content.empty()) {
        ssize_t put = ::write(fd, content.data(), content.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errnoError("write", path, errno);
        content.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

platform::Status copyBytes(int sourceFd, int targetFd, const std::filesystem::path& target) {
    // The descriptor may have been read before, so its offset is set back first. The source must
    // therefore be seekable; a pipe fails here.
    if (::lseek(sourceFd, 0, SEEK_SET) < 0) return platform::Error(std::string("seek source: ") + std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(sourceFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return platform::Error(std::string("read source: ") + std::strerror(errno));
        if (got == 0) return {};
        if (auto written = writeAll(targetFd, std::string_view(buffer, static_cast<std::size_t>(got)), target);
            !written.ok()) {
            return written;
        }
    }
}

// The copy into an open temporary file: bytes, mode, sync, close.
platform::Status fillProgramFile(int sourceFd, platform::UniqueFd target, const std::filesystem::path& path) {
    if (auto copied = copyBytes(sourceFd, target.get(), path); !copied.ok()) return copied;
    // fchmod is not subject to the umask, unlike the mode given to open(). It comes before fsync
    // so that the mode is synced along with the bytes.
    if (::fchmod(target.get(), 0755) != 0) return errnoError("chmod", path, errno);
    if (::fsync(target.get()) != 0) return errnoError("sync", path, errno);
    // release() gives up ownership first, so the descriptor is not closed a second time when
    // target goes out of scope.
    if (::close(target.release()) != 0) return errnoError("close", path, errno);
    return {};
}

}  // namespace

// Walks down from the root: /opt/vyrn is tried as /opt, then /opt/vyrn. The path must have no
// trailing slash, since the empty last part would find the directory just made and turn the result
// to false. Directories made before a failure stay.
platform::Result<bool> makeInstallDirectory(const std::filesystem::path& dir) {
    bool madeLast = false;
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0755) == 0) {
            // The umask may have taken bits away; a directory that was there is left as it was.
            if (::chmod(partial.c_str(), 0755) != 0) return errnoError("chmod", partial, errno);
            madeLast = true;
            continue;
        }
        if (errno != EEXIST) return errnoError("mkdir", partial, errno);
        struct stat info {};
        // stat() follows links, so a link to a directory is accepted as one, while a plain file of
        // that name is an error.
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return platform::Error("mkdir " + partial.string() + ": not a directory");
        }
        madeLast = false;
    }
    return madeLast;
}

platform::Status installProgramFile(int sourceFd, const std::filesystem::path& destination) {
    std::filesystem::path temporary = destination;
    temporary += ".new";
    // O_TRUNC clears what an interrupted copy may have left, and O_NOFOLLOW makes the open fail on
    // a symbolic link instead of writing through it.
    platform::UniqueFd target(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0700));
    if (!target.valid()) return errnoError("open", temporary, errno);
    if (auto filled = fillProgramFile(sourceFd, std::move(target), temporary); !filled.ok()) {
        ::unlink(temporary.c_str());
        return platform::Error("failed to copy executable", filled.error());
    }
    if (auto renamed = platform::renameDurably(temporary, destination); !renamed.ok()) {
        ::unlink(temporary.c_str());
        return renamed;
    }
    return {};
}

platform::Result<platform::UniqueFd> createFileIfMissing(const std::filesystem::path& path, mode_t mode) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    // O_EXCL makes the test and the creation one step. An existing file is no error, so callers
    // must check valid() as well as the result.
    if (!fd.valid() && errno != EEXIST) return errnoError("open", path, errno);
    return fd;
}

// On failure the file stays, perhaps partly written; removing it is left to the caller.
platform::Status writeAndClose(platform::UniqueFd fd, std::string_view content, const std::filesystem::path& path) {
    if (auto written = writeAll(fd.get(), content, path); !written.ok()) return written;
    if (::fsync(fd.get()) != 0) return errnoError("sync", path, errno);
    if (::close(fd.release()) != 0) return errnoError("close", path, errno);
    return {};
}

bool isOwnedByUser(const std::filesystem::path& path, const std::string& user) {
    struct stat info {};
    // Looks at a link itself, not at what it points to.
    if (::lstat(path.c_str(), &info) != 0) return false;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // An unknown name is reported as success with a null result, so both have to be checked.
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    return info.st_uid == found->pw_uid;
}

platform::Result<std::vector<DirectoryMode>> directoriesOnTheWay(const std::filesystem::path& dir) {
    std::vector<DirectoryMode> way;
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0) {
            if (errno == ENOENT) break;
            return errnoError("stat", partial, errno);
        }
        way.push_back({partial, static_cast<std::uint32_t>(info.st_mode & 07777), info.st_uid, info.st_gid});
    }
    return way;
}

ServiceAccount lookUpAccount(const std::string& user) {
    ServiceAccount account{user, std::nullopt, {}};
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return account;
    }
    account.uid = found->pw_uid;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(user.c_str(), found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        (void)::getgrouplist(user.c_str(), found->pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    account.groups.assign(groups.begin(), groups.end());
    if (account.groups.empty()) account.groups.push_back(found->pw_gid);
    return account;
}

// Nothing is merged here: flags of an earlier record survive only if the caller combined them with
// |= first.
platform::Status writeInstallerMarker(const std::filesystem::path& dir, const InstallRecord& record) {
    return platform::replaceFile(dir / kInstallerMarkerName, installMarkerText(record), 0644);
}

}  // namespace vyrn::service
