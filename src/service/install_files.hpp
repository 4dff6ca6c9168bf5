// The files of an installation on Linux: its directories, the program copied in while an older
// copy may still run, and the installer's marker (install_marker.hpp says what it records).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_io.hpp"
#include "service/account_reach.hpp"
#include "service/install_marker.hpp"

namespace vyrn::service {

// The installed program's file name.
inline constexpr std::string_view kProgramFileName = "vyrn";

// mkdir -p; every directory it makes is set to mode 0755 whatever the umask took away, so that the
// service's account can reach it, while one that was there keeps its mode. True when it made `dir`.
platform::Result<bool> makeInstallDirectory(const std::filesystem::path& dir);

// Copies the file open at sourceFd (from its start) to `destination`, mode 0755, synced. The copy
// is written beside it as "<destination>.new" and renamed over it, which succeeds while the old
// program runs (opening a running program for writing fails with ETXTBSY). A failed copy leaves
// no temporary file behind.
platform::Status installProgramFile(int sourceFd, const std::filesystem::path& destination);

// A new file of that name opened for writing, or an invalid descriptor when one is already there.
platform::Result<platform::UniqueFd> createFileIfMissing(const std::filesystem::path& path, mode_t mode);

// Writes all of `content` to fd, syncs and closes it; "write PATH: reason" on failure.
platform::Status writeAndClose(platform::UniqueFd fd, std::string_view content, const std::filesystem::path& path);

// True when the file's owner is the account of that name; false when either cannot be looked up.
bool isOwnedByUser(const std::filesystem::path& path, const std::string& user);

// The directories from "/" down to `dir`, or to its nearest existing ancestor when `dir` is not
// there yet (the installer makes the rest, mode 0755), as the kernel sees them; "stat PATH: reason".
platform::Result<std::vector<DirectoryMode>> directoriesOnTheWay(const std::filesystem::path& dir);

// The account as the system knows it: its number and its groups, or no number when there is no
// such account yet.
ServiceAccount lookUpAccount(const std::string& user);

// The marker holding the record, replacing any earlier one whole.
platform::Status writeInstallerMarker(const std::filesystem::path& dir, const InstallRecord& record);

}  // namespace vyrn::service
