// The one rule by which an uninstall and a reinstall elsewhere take an installation away: only
// what the installer placed goes, whatever else its directory holds. Written with the standard
// library alone, for both back ends.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

// Removes from the install directory `dir`, which holds the installer's marker:
// - the files and folders named in `placedNames` (the program and what goes with it), always;
// - with purge, etc/ and var/ where the marker records that the installer made them, and of an
//   etc/ that was there before only the config.json it made; others are left with a warning;
// - the marker, unless it still records an etc/, var/ or config.json kept without purge (a later
//   install into the directory takes the record over, and its purge removes them);
// - once the marker is gone, the directory itself when the installer made it and it is empty.
// Anything else in the directory stays. Logs what it leaves in place.
platform::Status removeInstalledFiles(const std::filesystem::path& dir, std::span<const std::string_view> placedNames,
                                      bool purge);

}  // namespace vyrn::service
