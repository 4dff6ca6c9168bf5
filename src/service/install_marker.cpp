/*
 * Converts an InstallRecord to the marker's text and back, and reads it from an install directory.
 * One table pairs each name with its flag and drives merging, writing and parsing alike, so the
 * three stay in step when an entry is added. Reading keeps two cases apart: no marker gives an
 * empty record, an unreadable one gives an error.
 */
#include "service/install_marker.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/paths.hpp"

namespace vyrn::service {

namespace fs = std::filesystem;

namespace {

// Must not begin with the prefix below, or the parser would take it for an entry.
constexpr std::string_view kHeading =
    "made by the vyrn installer; uninstall removes the program and, of the rest, only what is listed as made\n";
constexpr std::string_view kMadePrefix = "made: ";

// The names a record may hold, each with its flag.
constexpr std::pair<std::string_view, bool InstallRecord::*> kMadeNames[] = {
    {".", &InstallRecord::madeDirectory},
    {"etc", &InstallRecord::madeEtc},
    {"etc/config.json", &InstallRecord::madeConfig},
    {"var", &InstallRecord::madeVar},
};

}  // namespace

InstallRecord& InstallRecord::operator|=(const InstallRecord& other) {
    for (const auto& [name, flag] : kMadeNames) this->*flag = this->*flag || other.*flag;
    return *this;
}

std::string installMarkerText(const InstallRecord& record) {
    std::string text(kHeading);
    for (const auto& [name, flag] : kMadeNames) {
        if (record.*flag) text += std::string(kMadePrefix) + std::string(name) + "\n";
    }
    return text;
}

InstallRecord parseInstallMarker(std::string_view text) {
    InstallRecord record;
    while (!text.empty()) {
        std::string_view line = text.substr(0, text.find('\n'));
        // The last line may lack its newline: for a remaining "made: etc", min(9, 10) removes 9
        // characters and ends the loop.
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with(kMadePrefix)) continue;
        line.remove_prefix(kMadePrefix.size());
        for (const auto& [name, flag] : kMadeNames) {
            // Only a whole name matches, and a repeated line changes nothing.
            if (line == name) record.*flag = true;
        }
    }
    return record;
}

bool holdsInstallerMarker(const fs::path& dir) {
    std::error_code error;
    // symlink_status does not follow links, so a link of that name is no marker. A failed lookup
    // also gives false.
    return fs::is_regular_file(fs::symlink_status(dir / kInstallerMarkerName, error));
}

platform::Result<InstallRecord> readInstallRecord(const fs::path& dir) {
    if (!holdsInstallerMarker(dir)) return InstallRecord{};
    const fs::path path = dir / kInstallerMarkerName;
    // A successful call need not reset errno, so an old value could otherwise be reported as the
    // reason.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    if (file.is_open()) text << file.rdbuf();
    if (!file.is_open() || file.bad()) {
        int errorNumber = errno;
        std::string reason = errorNumber != 0 ? std::generic_category().message(errorNumber) : "unknown error";
        return platform::Error("read " + platform::pathUtf8(path) + ": " + reason);
    }
    return parseInstallMarker(text.str());
}

}  // namespace vyrn::service
