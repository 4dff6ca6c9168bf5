// The checks on what an install is given and on which directories an install or uninstall may
// remove. Pure: paths are compared as given, callers make them canonical first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::service {

// "invalid port \"<port>\": must be a whole number from 1 to 65535" unless port is 1 to 5
// decimal digits of a value from 1 to 65535.
platform::Status checkPort(std::string_view port);

// A folder of the Windows system, as the system names it: `what` says which ("the Windows
// folder"); with a `childWhat` the folders right inside it count as well ("a user's profile
// folder", inside the profiles folder).
struct SystemFolder {
    std::filesystem::path path;
    std::string what;
    std::string childWhat;  // empty: only the folder itself
};

// The directories of the system, which no install uses and no removal touches whatever they
// hold: on POSIX systems "/" and the directories right below it (/usr, /opt, /home, ...); on
// Windows the root of a drive (C:\, D:\, \\server\share\) and the folders given, compared as
// Windows compares names (C:\Vyrn and D:\Vyrn are directories like any other there).
class SystemDirectories {
public:
    static SystemDirectories posix();
    static SystemDirectories windows(std::vector<SystemFolder> folders);

    // Why `dir` (absolute, normalised) is one of them ("it is the Windows folder"), or nothing.
    std::optional<std::string> reason(const std::filesystem::path& dir) const;
    bool isWindows() const { return windows_; }

private:
    bool windows_ = false;
    std::vector<SystemFolder> folders_;  // paths in windowsComparable form
};

// The directory as an absolute, normalised path without a trailing separator: a relative one is
// taken against the current directory, symbolic links of its existing part are resolved. Refuses
// a directory of the system: "refusing to install into <dir>", followed on Windows by ": " and
// the reason.
platform::Result<std::filesystem::path> resolveInstallDirectory(std::string_view dir, const SystemDirectories& system);

// Why an installation directory must stay rather than be removed, or nothing when it may go:
// the directories of the system, the new install directory of a reinstall (when given), its
// ancestors and what lies inside it always stay, and so does a directory without the
// installer's marker file.
std::optional<std::string> reasonToKeepDirectory(const std::filesystem::path& dir,
                                                 const std::optional<std::filesystem::path>& newInstallDir,
                                                 bool holdsInstallerMarker, const SystemDirectories& system);

// The form in which Windows names are compared: separators as '/', letters lower case. Two
// canonical directories are the same on Windows when these are equal; only for comparing.
std::filesystem::path windowsComparable(const std::filesystem::path& canonicalDir);

}  // namespace vyrn::service
