// The files of an installation: its directories, the program copied in while an older copy may
// still run, the installer's marker, and their removal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_io.hpp"

namespace vyrn::service {

// The installed program's file name, and the file that says the installer made the directory:
// only a directory holding it is ever removed by an uninstall or a reinstall elsewhere.
inline constexpr std::string_view kProgramFileName = "vyrn";
inline constexpr std::string_view kInstallerMarkerName = ".vyrn-installed";

// mkdir -p, the last directory then set to mode 0755 whatever the umask took away, so that the
// service's account can reach it.
platform::Status makeInstallDirectory(const std::filesystem::path& dir);

// Copies the file open at sourceFd (from its start) to `destination`, mode 0755, synced. The copy
// is written beside it as "<destination>.new" and renamed over it, which succeeds while the old
// program runs (opening a running program for writing fails with ETXTBSY). A failed copy leaves
// no temporary file behind.
platform::Status installProgramFile(int sourceFd, const std::filesystem::path& destination);

// A new file of that name opened for writing, or an invalid descriptor when one is already there.
platform::Result<platform::UniqueFd> createFileIfMissing(const std::filesystem::path& path, mode_t mode);

// Writes all of `content` to fd, syncs and closes it; "write PATH: reason" on failure.
platform::Status writeAndClose(platform::UniqueFd fd, std::string_view content, const std::filesystem::path& path);

platform::Status writeInstallerMarker(const std::filesystem::path& dir);
bool holdsInstallerMarker(const std::filesystem::path& dir);

// Removes the directory and everything in it, or with keepData everything in it except etc/
// and var/ (the configuration and the database).
platform::Status removeInstallation(const std::filesystem::path& dir, bool keepData);

}  // namespace vyrn::service
