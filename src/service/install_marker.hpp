// The installer's marker: a file in the install directory that says the installer placed its
// program there and which of the directory, etc/, etc/config.json and var/ it made, so that an
// uninstall or a reinstall elsewhere removes only what it placed, whatever else the directory
// holds. Written with the standard library alone, for both back ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

inline constexpr std::string_view kInstallerMarkerName = ".vyrn-installed";

// What the installer made, as opposed to found, in one install directory.
struct InstallRecord {
    bool madeDirectory = false;  // the install directory itself: it may go once empty
    bool madeEtc = false;        // etc/, the configuration
    bool madeConfig = false;     // etc/config.json
    bool madeVar = false;        // var/, the database and its backups

    // What either made: a reinstall into the same directory keeps what an earlier install made.
    InstallRecord& operator|=(const InstallRecord& other);
    bool operator==(const InstallRecord&) const = default;
};

// The marker's text: a line saying what the file is, then "made: NAME" for each thing made.
std::string installMarkerText(const InstallRecord& record);

// The record a marker's text holds. Earlier releases wrote a single line and made no record: their
// marker says nothing was made, so that only the installer's own files are removed. Lines it does
// not know are ignored.
InstallRecord parseInstallMarker(std::string_view text);

bool holdsInstallerMarker(const std::filesystem::path& dir);

// The record of the marker in dir, nothing made when it holds none; "read PATH: reason".
platform::Result<InstallRecord> readInstallRecord(const std::filesystem::path& dir);

}  // namespace vyrn::service
