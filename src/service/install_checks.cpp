/*
 * Checks the port and directory an install is given, and decides which directories have to stay
 * when an installation is taken away. The directory rules compare lists of path names rather than
 * text, so doubled slashes and "." parts make no difference. Only resolveInstallDirectory consults
 * the file system; the comparisons take ".." as a plain name and do not see links, which is why
 * they need canonical paths.
 */
#include "service/install_checks.hpp"

#include <vector>

#include "platform/paths.hpp"

namespace vyrn::service {

namespace {

// The names of an absolute path below the root, without empty or "." parts.
std::vector<std::string> parts(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& part : path.relative_path()) {
        if (!part.empty() && part != ".") names.push_back(part.string());
    }
    return names;
}

// True when `inner` lies strictly inside `outer`.
bool isStrictlyInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto innerParts = parts(inner);
    auto outerParts = parts(outer);
    // An equal count means the same directory or an unrelated one, so neither is strictly inside.
    // Comparing whole names keeps /opt/ab from counting as inside /opt/a.
    if (innerParts.size() <= outerParts.size()) return false;
    for (std::size_t i = 0; i < outerParts.size(); ++i) {
        if (innerParts[i] != outerParts[i]) return false;
    }
    return true;
}

}  // namespace

platform::Status checkPort(std::string_view port) {
    // The limit of five digits also keeps the sum below at 99999 or less, so it cannot overflow.
    // Leading zeros pass: "00080" is port 80.
    bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
    int value = 0;
    for (char c : digits ? port : std::string_view()) value = value * 10 + (c - '0');
    if (!digits || value < 1 || value > 65535) {
        return platform::Error("invalid port \"" + std::string(port) + "\": must be a whole number from 1 to 65535");
    }
    return {};
}

platform::Result<std::filesystem::path> resolveInstallDirectory(std::string_view dir) {
    if (dir.empty()) return platform::Error("refusing to install into an unnamed directory");
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(platform::pathFromUtf8(dir), error);
    // Links are resolved before the top-level check, so a link that leads to /usr is refused like
    // /usr itself.
    if (!error) path = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return platform::Error("failed to resolve install directory " + std::string(dir),
                               platform::Error(error.message()));
    }
    // A path such as /opt/vyrn/ ends in an empty file name; its parent path is /opt/vyrn.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    if (isRootOrTopLevel(path)) return platform::Error("refusing to install into " + platform::pathUtf8(path));
    return path;
}

bool isRootOrTopLevel(const std::filesystem::path& dir) { return parts(dir).size() <= 1; }

std::optional<std::string> reasonToKeepDirectory(const std::filesystem::path& dir,
                                                 const std::optional<std::filesystem::path>& newInstallDir,
                                                 bool holdsInstallerMarker) {
    if (isRootOrTopLevel(dir)) return "it is the root or a top-level directory";
    if (newInstallDir) {
        if (parts(dir) == parts(*newInstallDir)) return "it is the new install directory";
        if (isStrictlyInside(*newInstallDir, dir)) return "it contains the new install directory";
        if (isStrictlyInside(dir, *newInstallDir)) return "it is inside the new install directory";
    }
    // Tested last, so a marker never makes up for a directory that overlaps the new one.
    if (!holdsInstallerMarker) return "it holds no installer marker";
    return std::nullopt;
}

}  // namespace vyrn::service
