#include "service/install_removal.hpp"

#include <system_error>

#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "service/install_marker.hpp"

namespace vyrn::service {

namespace fs = std::filesystem;

namespace {

platform::Status removeTree(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) return platform::Error("remove " + platform::pathUtf8(path) + ": " + error.message());
    return {};
}

// True unless the path is known not to be there: what cannot be looked at counts as kept.
bool mayBeThere(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

void logLeftInPlace(const fs::path& path, std::string_view reason) {
    platform::logWarn("Left in place", {{"path", platform::pathUtf8(path)}, {"reason", reason}});
}

// With purge: the configuration and the database, as far as the installer made them.
platform::Status purgeData(const fs::path& dir, const InstallRecord& record) {
    constexpr std::string_view kFound = "it was there before the install";
    const fs::path etc = dir / "etc";
    const fs::path var = dir / "var";
    if (record.madeEtc) {
        if (auto removed = removeTree(etc); !removed.ok()) return removed;
    } else {
        if (record.madeConfig) {
            if (auto removed = removeTree(etc / "config.json"); !removed.ok()) return removed;
        }
        if (mayBeThere(etc)) logLeftInPlace(etc, kFound);
    }
    if (record.madeVar) {
        if (auto removed = removeTree(var); !removed.ok()) return removed;
    } else if (mayBeThere(var)) {
        logLeftInPlace(var, kFound);
    }
    return {};
}

// The directory itself, when the installer made it and nothing else is left in it.
void removeDirectoryIfEmpty(const fs::path& dir, const InstallRecord& record) {
    const std::string path = platform::pathUtf8(dir);
    if (!record.madeDirectory) {
        platform::logInfo("Installation directory kept",
                          {{"path", path}, {"reason", "the installer did not record making it"}});
        return;
    }
    std::error_code error;
    if (!fs::is_empty(dir, error) || error) {
        platform::logInfo("Installation directory kept",
                          {{"path", path}, {"reason", "it holds files the installer did not place"}});
        return;
    }
    // remove() takes only an empty directory: a file put there meanwhile makes it fail.
    if (fs::remove(dir, error); error) {
        platform::logWarn("Failed to remove installation directory", {{"path", path}, {"err", error.message()}});
    }
}

}  // namespace

platform::Status removeInstalledFiles(const fs::path& dir, std::span<const std::string_view> placedNames, bool purge) {
    auto record = readInstallRecord(dir);
    if (!record) return record.error();
    for (std::string_view name : placedNames) {
        if (auto removed = removeTree(dir / platform::pathFromUtf8(name)); !removed.ok()) return removed;
    }
    if (purge) {
        if (auto purged = purgeData(dir, *record); !purged.ok()) return purged;
    }
    // The record outlives an uninstall that keeps the data: it tells a later purge what to remove.
    const bool keptDataRecorded = (record->madeEtc && mayBeThere(dir / "etc")) ||
                                  (record->madeConfig && mayBeThere(dir / "etc" / "config.json")) ||
                                  (record->madeVar && mayBeThere(dir / "var"));
    if (keptDataRecorded) return {};
    if (auto removed = removeTree(dir / kInstallerMarkerName); !removed.ok()) return removed;
    removeDirectoryIfEmpty(dir, *record);
    return {};
}

}  // namespace vyrn::service
