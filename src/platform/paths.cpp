#include "platform/paths.hpp"

#include <mutex>

namespace vyrn::platform {

std::string pathUtf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

ProgramPaths pathsForExecutable(const std::filesystem::path& executablePath) {
    ProgramPaths p;
    p.executablePath = executablePath;
    p.executableDir = executablePath.parent_path();
    p.etcDir = p.executableDir / "etc";
    p.varDir = p.executableDir / "var";
    p.backupDir = p.varDir / "backup";
    p.logFile = p.varDir / "log" / "vyrn.log";
    p.configFile = p.etcDir / "config.json";
    p.dbFile = p.varDir / "nxrules.db";
    return p;
}

namespace {
ProgramPaths& storedPaths() {
    static ProgramPaths paths = [] { return pathsForExecutable(currentExecutablePath()); }();
    return paths;
}
}  // namespace

const ProgramPaths& programPaths() { return storedPaths(); }

void setProgramPathsForTesting(const std::filesystem::path& executableDir) {
    storedPaths() = pathsForExecutable(executableDir / executableFileName());
}

}  // namespace vyrn::platform
