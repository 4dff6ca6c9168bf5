// The files of a Windows installation: the directories, the program copied in, config.json and
// the installer's marker (install_marker.hpp says what it records). Written with the standard library alone, so that
// the Windows installer's steps build and are tested on every platform.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "service/install_marker.hpp"

namespace vyrn::service {

// The installed program's file name.
inline constexpr std::string_view kWindowsProgramFileName = "vyrn.exe";
// The IANA zone data the Windows program reads beside itself.
inline constexpr std::string_view kZoneDataDirectoryName = "tzdata";

// The directory with all missing parents; "mkdir PATH: reason". The directories it made,
// outermost first: `dir` itself last, or none when `dir` was there.
platform::Result<std::vector<std::filesystem::path>> makeDirectoryTree(const std::filesystem::path& dir);

// The file opened for reading, or "open PATH: reason".
platform::Result<std::ifstream> openForReading(const std::filesystem::path& path);

// The file created, or emptied when it is there, for writing; "open PATH: reason". Fails while
// Windows runs the program the file holds.
platform::Result<std::ofstream> createOrTruncate(const std::filesystem::path& path);

// Copies what is left of `source` into `target` and closes it; "write PATH: reason".
platform::Status copyAndClose(std::istream& source, std::ofstream target, const std::filesystem::path& targetPath);

// Writes `content` into a file of that name unless one is there or may be (its state cannot be
// read): false then, the file untouched. Failures name the step: "failed to create NAME: ..." for
// the opening, "failed to write NAME: ..." for the writing, NAME being the file's name.
platform::Result<bool> writeFileIfMissing(const std::filesystem::path& path, std::string_view content);

// `to` replaced by a copy of the directory `from` and everything in it; "copy FROM: reason".
platform::Status replaceDirectoryTree(const std::filesystem::path& from, const std::filesystem::path& to);

// The marker holding the record, replacing any earlier one.
platform::Status writeWindowsInstallerMarker(const std::filesystem::path& dir, const InstallRecord& record);

// The directory canonical as far as it exists, without a trailing separator: the path to act on.
std::filesystem::path canonicalInstallDirectory(const std::filesystem::path& dir);

}  // namespace vyrn::service
