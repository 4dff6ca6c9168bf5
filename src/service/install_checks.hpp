// The checks on what an install is given and on which directories an install or uninstall may
// remove. Pure: paths are compared as given, callers make them canonical first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

// "invalid port \"<port>\": must be a whole number from 1 to 65535" unless port is 1 to 5
// decimal digits of a value from 1 to 65535.
platform::Status checkPort(std::string_view port);

// The directory as an absolute, normalised path without a trailing '/': a relative one is taken
// against the current directory, symbolic links of its existing part are resolved. Refuses "/" and
// the top-level directories ("refusing to install into <dir>").
platform::Result<std::filesystem::path> resolveInstallDirectory(std::string_view dir);

// True for "/" and the directories right below it (/usr, /opt, /home, ...).
bool isRootOrTopLevel(const std::filesystem::path& dir);

// Why an installation directory must stay rather than be removed, or nothing when it may go:
// the root and top-level directories, the new install directory of a reinstall (when given),
// its ancestors and what lies inside it always stay, and so does a directory without the
// installer's marker file.
std::optional<std::string> reasonToKeepDirectory(const std::filesystem::path& dir,
                                                 const std::optional<std::filesystem::path>& newInstallDir,
                                                 bool holdsInstallerMarker);

}  // namespace vyrn::service
