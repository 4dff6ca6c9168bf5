/*
 * Makes the directories of an installation and reads, copies and replaces its files, handing
 * failures back as errors that name the step and the reason. Streams give no cause of their own,
 * so errno is cleared before one is used and read after a failure; directory work takes its reason
 * from std::error_code. openForReading and createOrTruncate supply the streams that copyAndClose
 * joins, and the config and marker writers open through createOrTruncate too.
 */
#include "service/windows_install_files.hpp"

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/paths.hpp"

namespace vyrn::service {

namespace fs = std::filesystem;

namespace {

// "open PATH: reason" from the errno the stream's open or write left.
platform::Error fileError(std::string_view operation, const fs::path& path, int errorNumber) {
    // Zero means the library left no errno; message(0) would describe success, so a fixed text
    // stands in.
    std::string reason = errorNumber != 0 ? std::generic_category().message(errorNumber) : "unknown error";
    return platform::Error(std::string(operation) + " " + platform::pathUtf8(path) + ": " + reason);
}

platform::Error filesystemError(std::string_view operation, const fs::path& path, const std::error_code& error) {
    return platform::Error(std::string(operation) + " " + platform::pathUtf8(path) + ": " + error.message());
}

}  // namespace

platform::Result<std::vector<fs::path>> makeDirectoryTree(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code error;
    // Climbs from dir to the nearest path that exists and notes the missing ones innermost first:
    // with only C:\a there, C:\a\b\c gives c, then b, and the reverse walk below makes b before c.
    for (fs::path at = dir; !fs::exists(at, error); at = at.parent_path()) {
        if (error) return filesystemError("mkdir", at, error);
        missing.push_back(at);
        // A root is its own parent, so on a drive that is not there the climb would never end
        // without this.
        if (at == at.parent_path()) break;
    }
    if (error) return filesystemError("mkdir", dir, error);
    std::vector<fs::path> made;
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        // Made meanwhile by another: there, but not made here.
        if (!fs::create_directory(*at, error) && !error) continue;
        if (error) return filesystemError("mkdir", *at, error);
        made.push_back(*at);
    }
    // A plain file at dir passes as existing above and is caught here.
    if (!fs::is_directory(dir, error)) return platform::Error("mkdir " + platform::pathUtf8(dir) + ": not a directory");
    return made;
}

platform::Result<std::ifstream> openForReading(const fs::path& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return fileError("open", path, errno);
    return file;
}

platform::Result<std::ofstream> createOrTruncate(const fs::path& path) {
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) return fileError("open", path, errno);
    return file;
}

platform::Status copyAndClose(std::istream& source, std::ofstream target, const fs::path& targetPath) {
    std::vector<char> buffer(1 << 16);
    errno = 0;
    // The last read usually comes up short and fails, yet its gcount() bytes still count: 100,000
    // bytes go out as 65,536 and then 34,464.
    while (source.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || source.gcount() > 0) {
        if (!target.write(buffer.data(), source.gcount())) return fileError("write", targetPath, errno);
    }
    // Only bad() tells a read error, as the end of the source sets the fail state too.
    if (source.bad()) {
        int errorNumber = errno;
        return platform::Error("read source: " + std::generic_category().message(errorNumber));
    }
    // Closing flushes what the stream still buffers, so a full disk may show up only here.
    target.close();
    if (target.fail()) return fileError("write", targetPath, errno);
    return {};
}

platform::Result<bool> writeFileIfMissing(const fs::path& path, std::string_view content) {
    // Anything but a clear "not there" leaves the file alone: it may hold the administrator's settings.
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone counts as there.
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found) return false;
    const std::string name = platform::pathUtf8(path.filename());
    auto file = createOrTruncate(path);
    if (!file) return platform::Error("failed to create " + name, file.error());
    errno = 0;
    file->write(content.data(), static_cast<std::streamsize>(content.size()));
    file->close();
    if (file->fail()) return platform::Error("failed to write " + name, fileError("write", path, errno));
    return true;
}

platform::Status replaceDirectoryTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    // A missing target is no error for remove_all; files left in it would be one for the copy,
    // which has no overwrite option.
    std::filesystem::remove_all(to, ec);
    if (ec) return platform::Error("remove " + platform::pathUtf8(to) + ": " + ec.message());
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec) return platform::Error("copy " + platform::pathUtf8(from) + ": " + ec.message());
    return {};
}

platform::Status writeWindowsInstallerMarker(const fs::path& dir, const InstallRecord& record) {
    const fs::path path = dir / kInstallerMarkerName;
    auto file = createOrTruncate(path);
    if (!file) return file.error();
    const std::string text = installMarkerText(record);
    errno = 0;
    file->write(text.data(), static_cast<std::streamsize>(text.size()));
    file->close();
    if (file->fail()) return fileError("write", path, errno);
    return {};
}

fs::path canonicalInstallDirectory(const fs::path& dir) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(dir, error);
    if (error) canonical = dir.lexically_normal();
    if (!canonical.has_filename() && canonical != canonical.root_path()) canonical = canonical.parent_path();
    return canonical;
}

}  // namespace vyrn::service
