// Creating directories on Windows, where there are no permission bits to give.
#include <windows.h>

#include "platform/directories.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

// Builds the path up piece by piece, because CreateDirectoryW makes just the last level. An empty
// path succeeds without creating anything.
Status makeDirectories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        // "C:\a" grows as "C:", "C:\", "C:\a"; the first two are the drive and its root, not
        // directories to create.
        if (partial == partial.root_path() || partial == partial.root_name()) continue;
        if (::CreateDirectoryW(partial.c_str(), nullptr)) continue;
        // Read at once, before another system call can overwrite it.
        DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS) {
            DWORD attributes = ::GetFileAttributesW(partial.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            return Error("mkdir " + partial.string() + ": not a directory");
        }
        return Error("mkdir " + partial.string() + ": " + windowsErrorText(code));
    }
    return {};
}

}  // namespace vyrn::platform
