/*
 * Decides which directories the installer may install into and which old ones must be kept, and
 * checks port numbers. Both directory decisions ask SystemDirectories::reason first, which judges
 * by depth on POSIX and by drive roots and a list of known folders on Windows. Paths are compared
 * name by name, so on Windows they are first brought to one form by windowsComparable.
 */
#include "service/install_checks.hpp"

#include <algorithm>
#include <vector>

#include "platform/paths.hpp"
#include "platform/utf8.hpp"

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
    if (innerParts.size() <= outerParts.size()) return false;
    // Whole names are compared, so /opt/vyrn2 is not inside /opt/vyrn although its text begins the
    // same way.
    for (std::size_t i = 0; i < outerParts.size(); ++i) {
        if (innerParts[i] != outerParts[i]) return false;
    }
    return true;
}

// C:\ and D:\, and \\server\share\ of a network share, in the windowsComparable form: a share's
// root is two names deep (not every library reads "\\server" as a root name).
bool isDriveRoot(std::string_view comparable, std::size_t names) {
    if (!comparable.starts_with("//")) return names == 0;
    std::size_t networkNames = 0;
    // Counts the names between slashes, skipping empty ones: //server/share/ has two and is a
    // root, //server/share/vyrn has three and is not.
    for (std::size_t at = 2; at < comparable.size();) {
        std::size_t end = std::min(comparable.find('/', at), comparable.size());
        if (end > at) ++networkNames;
        at = end + 1;
    }
    return networkNames <= 2;
}

}  // namespace

platform::Status checkPort(std::string_view port) {
    // Five digits at most keep the value at or below 99999, so the sum below cannot overflow.
    // Leading zeros pass: "00080" is 80.
    bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
    int value = 0;
    for (char c : digits ? port : std::string_view()) value = value * 10 + (c - '0');
    if (!digits || value < 1 || value > 65535) {
        return platform::Error("invalid port \"" + std::string(port) + "\": must be a whole number from 1 to 65535");
    }
    return {};
}

SystemDirectories SystemDirectories::posix() { return SystemDirectories(); }

SystemDirectories SystemDirectories::windows(std::vector<SystemFolder> folders) {
    SystemDirectories system;
    system.windows_ = true;
    for (auto& folder : folders) {
        if (folder.path.empty()) continue;
        // Stored in the same form reason() gives the directory it is asked about, and without a
        // trailing separator, so that the two can be compared.
        folder.path = windowsComparable(folder.path.lexically_normal());
        if (!folder.path.has_filename()) folder.path = folder.path.parent_path();
        system.folders_.push_back(std::move(folder));
    }
    return system;
}

std::optional<std::string> SystemDirectories::reason(const std::filesystem::path& dir) const {
    if (!windows_) {
        // "/" has no names and "/opt" has one, so both are refused; "/opt/vyrn" has two and
        // passes.
        if (parts(dir).size() <= 1) return "it is the root or a top-level directory";
        return std::nullopt;
    }
    const std::filesystem::path comparable = windowsComparable(dir);
    if (isDriveRoot(platform::pathUtf8(comparable), parts(comparable).size())) return "it is the root of a drive";
    for (const auto& folder : folders_) {
        // parts() leaves out the root name, so it is compared separately: otherwise d:/windows
        // would be taken for c:/windows.
        if (parts(comparable) == parts(folder.path) && comparable.root_name() == folder.path.root_name()) {
            return "it is " + folder.what;
        }
        // Covers direct children only: with c:/users as the folder, c:/users/ann matches and
        // c:/users/ann/vyrn does not. A root is its own parent, so it is ruled out before its
        // parent is looked at.
        if (!folder.childWhat.empty() && comparable.parent_path() != comparable &&
            parts(comparable.parent_path()) == parts(folder.path) &&
            comparable.root_name() == folder.path.root_name()) {
            return "it is " + folder.childWhat;
        }
    }
    return std::nullopt;
}

platform::Result<std::filesystem::path> resolveInstallDirectory(std::string_view dir, const SystemDirectories& system) {
    if (dir.empty()) return platform::Error("refusing to install into an unnamed directory");
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(platform::pathFromUtf8(dir), error);
    // Resolves symbolic links and ".." in the part that exists, so a link to a system directory is
    // judged by its target. The rest need not exist yet.
    if (!error) path = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return platform::Error("failed to resolve install directory " + std::string(dir),
                               platform::Error(error.message()));
    }
    // A trailing separator leaves the file name empty; the parent of "/opt/vyrn/" is "/opt/vyrn".
    // The root has no file name either and stays as it is.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    if (auto reason = system.reason(path)) {
        std::string refusal = "refusing to install into " + platform::pathUtf8(path);
        // The POSIX refusal has always read alone; the Windows folders are many, and named.
        if (system.isWindows()) refusal += ": " + *reason;
        return platform::Error(refusal);
    }
    return path;
}

std::optional<std::string> reasonToKeepDirectory(const std::filesystem::path& dir,
                                                 const std::optional<std::filesystem::path>& newInstallDir,
                                                 bool holdsInstallerMarker, const SystemDirectories& system) {
    // Comes first, so that a system directory is kept even when it holds an installer marker.
    if (auto reason = system.reason(dir)) return reason;
    if (newInstallDir) {
        if (parts(dir) == parts(*newInstallDir)) return "it is the new install directory";
        // Removing the outer directory would take the new installation with it.
        if (isStrictlyInside(*newInstallDir, dir)) return "it contains the new install directory";
        if (isStrictlyInside(dir, *newInstallDir)) return "it is inside the new install directory";
    }
    if (!holdsInstallerMarker) return "it holds no installer marker";
    return std::nullopt;
}

std::filesystem::path windowsComparable(const std::filesystem::path& canonicalDir) {
    // Lower case because Windows paths ignore case: C:\Opt\Vyrn becomes c:/opt/vyrn. With forward
    // slashes the path also splits into names where a backslash is no separator.
    std::string text = platform::toLowerUnicode(platform::pathUtf8(canonicalDir));
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return platform::pathFromUtf8(text);
}

}  // namespace vyrn::service
