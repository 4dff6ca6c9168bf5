// Creating directories, and who may use one.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::platform {

// mkdir -p with mode 0755 (less the umask); an error names the piece that failed. On POSIX systems
// every directory it makes gets the owner and group of the directory it is made in (as far as
// the process may give them away), so that the program run by hand as root makes nothing below
// an installation that the service's account could not write. A directory that was there is
// left as it was.
Status makeDirectories(const std::filesystem::path& path);

// Who may use a directory the installer made.
enum class DirectoryAccess {
    Program,  // the system and the administrators change it; every user reads and runs it
    Private,  // the system and the administrators alone
};

// That access as a protected ACL in the security descriptor language (SDDL): SYSTEM and
// Administrators full control, and for Program the Users read and execute, inherited by what is
// made inside. The one text of it, on every platform: the Windows installer package gives its
// folders the same.
std::string_view directoryAclSddl(DirectoryAccess access);

// On Windows, replaces the directory's permissions by the protected ACL of directoryAclSddl
// (nothing inherited from the folder above); "protect PATH: reason" on failure. Elsewhere it
// does nothing: the installer gives modes and owners itself.
Status restrictDirectoryAccess(const std::filesystem::path& dir, DirectoryAccess access);

}  // namespace vyrn::platform
