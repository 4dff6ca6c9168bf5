// Where the program keeps its files: everything is joined onto the executable's directory.
#pragma once

#include <filesystem>
#include <string>

namespace vyrn::platform {

struct ProgramPaths {
    std::filesystem::path executablePath;
    std::filesystem::path executableDir;
    std::filesystem::path configFile;  // etc/config.json
    std::filesystem::path dbFile;      // var/nxrules.db
    std::filesystem::path etcDir;
    std::filesystem::path varDir;
    std::filesystem::path backupDir;  // var/backup
};

// The running program's file, absolute; the platform's back end asks the system.
std::filesystem::path currentExecutablePath();
// "vyrn.exe" on Windows, "vyrn" elsewhere.
std::filesystem::path executableFileName();

// The path as UTF-8 text (a path's string() is in the ANSI code page on Windows).
std::string pathUtf8(const std::filesystem::path& path);

// Computes the paths for an executable at the given place.
ProgramPaths pathsForExecutable(const std::filesystem::path& executablePath);

// The paths of the running program; computed once, on first use.
const ProgramPaths& programPaths();

// Points the program at another directory (tests use a temporary one).
void setProgramPathsForTesting(const std::filesystem::path& executableDir);

}  // namespace vyrn::platform
