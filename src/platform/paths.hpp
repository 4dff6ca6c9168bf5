// Where the program keeps its files: everything is joined onto the executable's directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vyrn::platform {

struct ProgramPaths {
    std::filesystem::path executablePath;
    std::filesystem::path executableDir;
    std::filesystem::path configFile;  // etc/config.json
    std::filesystem::path dbFile;      // var/nxrules.db
    std::filesystem::path etcDir;
    std::filesystem::path varDir;
    std::filesystem::path backupDir;  // var/backup
    std::filesystem::path logFile;    // var/log/vyrn.log, written where the log file is on
};

// The running program's file, absolute; the platform's back end asks the system.
std::filesystem::path currentExecutablePath();
// "vyrn.exe" on Windows, "vyrn" elsewhere.
std::filesystem::path executableFileName();

// The path as UTF-8 text, and a path from UTF-8 text: on Windows a path made from a std::string
// does not read it as UTF-8.
std::string pathUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

// True when the UTF-8 text names one file inside a directory on every platform the program runs
// on: not empty, not "." or "..", without '/', '\\' or ':' (on Windows a drive, as in "D:x.db", or
// a stream of a file, as in "x.db:stream"), control characters or the other characters Windows
// refuses (< > " | ? *), not ending in a dot or a space (which Windows drops), and not a device
// name of Windows (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, with or without extension).
bool isPlainFileName(std::string_view name);

// The path as the C runtime's narrow functions take it (fopen, a stream opened with a
// std::string), for the libraries that open files only that way: on Windows its text in the ANSI
// code page, or its short 8.3 form when a letter has no place there; elsewhere its own text.
std::string narrowPathForCRuntime(const std::filesystem::path& path);

// Computes the paths for an executable at the given place.
ProgramPaths pathsForExecutable(const std::filesystem::path& executablePath);

// The paths of the running program; computed once, on first use.
const ProgramPaths& programPaths();

// Points the program at another directory (tests use a temporary one).
void setProgramPathsForTesting(const std::filesystem::path& executableDir);

}  // namespace vyrn::platform
