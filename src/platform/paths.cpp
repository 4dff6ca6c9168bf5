/*
 * Converts paths to and from UTF-8, checks that a name is a plain file name on every platform, and
 * lays out the program's files around its executable. The layout lives in one function-local
 * object, filled on first use from the running executable's path; the testing setter overwrites
 * that same object, so references handed out earlier show the new paths.
 */
#include "platform/paths.hpp"

#include <mutex>

#include "platform/text.hpp"

namespace vyrn::platform {

std::string pathUtf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

namespace {

// Compares only the stem: "com1.txt" becomes "COM1" and matches, while "COM10" leaves the
// two-character number "10" and does not.
bool isWindowsDeviceName(std::string_view name) {
    // The device is named by the part before the first dot, in any letter case.
    std::string stem = asciiUppered(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (stem == device) return true;
    }
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
    std::string_view number = std::string_view(stem).substr(3);
    // The superscript digits take two bytes each in UTF-8, so they are compared as whole strings,
    // not as one character.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";  // also ¹ ² ³
}

}  // namespace

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Without the cast, bytes of multi-byte UTF-8 letters would be negative where char is
        // signed and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (std::string_view("/\\:<>\"|?*").find(c) != std::string_view::npos) return false;
    }
    if (name.back() == '.' || name.back() == ' ') return false;
    return !isWindowsDeviceName(name);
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
    // The assignment takes no lock, so no other thread may be reading the paths meanwhile.
    storedPaths() = pathsForExecutable(executableDir / executableFileName());
}

}  // namespace vyrn::platform
