// What the Windows installer asks of the system besides the service manager: where the system's
// own folders are, and who may use a folder the installer made. Behind an interface, so that the
// installer's steps run against a fake on any platform.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/directories.hpp"
#include "platform/error.hpp"
#include "service/install_checks.hpp"

namespace vyrn::service {

class WindowsFolders {
public:
    virtual ~WindowsFolders() = default;

    // The Windows folder, the system folders and the profile folders as this system names them;
    // one that cannot be learnt is left out.
    virtual std::vector<SystemFolder> systemFolders() = 0;

    // Gives the folder a protected ACL of that access (platform::restrictDirectoryAccess).
    virtual platform::Status restrictAccess(const std::filesystem::path& dir, platform::DirectoryAccess access) = 0;
};

// The system's own answers; built on Windows only.
std::unique_ptr<WindowsFolders> systemWindowsFolders();

}  // namespace vyrn::service
