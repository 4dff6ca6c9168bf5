/*
 * Walks the path from the front and creates each missing level in turn, stopping at the first
 * failure.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/directories.hpp"

namespace vyrn::platform {

Status makeDirectories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0755) == 0 || errno == EEXIST) {
            struct stat info {};
            // EEXIST is also reported for a plain file, so stat decides; it follows links, so a
            // link to a directory passes.
            if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            return Error("mkdir " + partial.string() + ": not a directory");
        }
        return Error("mkdir " + partial.string() + ": " + std::strerror(errno));
    }
    return {};
}

}  // namespace vyrn::platform
