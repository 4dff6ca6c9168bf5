#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directories.hpp"

namespace vyrn::platform {

namespace {

Error errnoError(const std::string& operation, const std::filesystem::path& path, int errorNumber) {
    return Error(operation + " " + path.string() + ": " + std::strerror(errorNumber));
}

// Gives the new directory the owner and group of the one it was made in. Only root may give a
// directory away; anyone else keeps what the system gave, as before.
Status takeOwnerOfParent(const std::filesystem::path& dir) {
    struct stat parent {};
    struct stat made {};
    if (::stat(dir.parent_path().empty() ? "." : dir.parent_path().c_str(), &parent) != 0) {
        return errnoError("stat", dir.parent_path(), errno);
    }
    if (::lstat(dir.c_str(), &made) != 0) return errnoError("stat", dir, errno);
    if (made.st_uid == parent.st_uid && made.st_gid == parent.st_gid) return {};
    if (::lchown(dir.c_str(), parent.st_uid, parent.st_gid) == 0) return {};
    if ((errno == EPERM || errno == EINVAL) && ::geteuid() != 0) return {};
    return errnoError("chown", dir, errno);
}

}  // namespace

Status makeDirectories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0755) == 0) {
            if (auto owned = takeOwnerOfParent(partial); !owned.ok()) return owned;
            continue;
        }
        if (errno == EEXIST) {
            struct stat info {};
            if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            return Error("mkdir " + partial.string() + ": not a directory");
        }
        return errnoError("mkdir", partial, errno);
    }
    return {};
}

Status restrictDirectoryAccess(const std::filesystem::path&, DirectoryAccess) { return {}; }

}  // namespace vyrn::platform
