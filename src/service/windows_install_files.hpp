// The files of a Windows installation: the directories, the program copied in, config.json, the
// installer's marker, and their removal. Written with the standard library alone, so that the
// Windows installer's steps build and are tested on every platform.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

// The installed program's file name, and the file that says the installer made the directory
// (the name the Linux installer uses too): only a directory holding it is ever removed.
inline constexpr std::string_view kWindowsProgramFileName = "vyrn.exe";
inline constexpr std::string_view kWindowsInstallerMarkerName = ".vyrn-installed";
// The IANA zone data the Windows program reads beside itself.
inline constexpr std::string_view kZoneDataDirectoryName = "tzdata";

// The directory with all missing parents; "mkdir PATH: reason".
platform::Status makeDirectoryTree(const std::filesystem::path& dir);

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

platform::Status writeWindowsInstallerMarker(const std::filesystem::path& dir);
bool holdsWindowsInstallerMarker(const std::filesystem::path& dir);

// Removes the directory and everything in it, or with keepData everything in it except etc/ and
// var/ (the configuration and the database).
platform::Status removeInstallTree(const std::filesystem::path& dir, bool keepData);

// The directory canonical as far as it exists, without a trailing separator: the path to act on.
std::filesystem::path canonicalInstallDirectory(const std::filesystem::path& dir);

// The form in which Windows names are compared: separators as '/', letters lower case. Two
// canonical directories are the same on Windows when these are equal; only for comparing.
std::filesystem::path windowsComparable(const std::filesystem::path& canonicalDir);

}  // namespace vyrn::service
