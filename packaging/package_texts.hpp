// The texts the installer packages take from the program's own sources, so that each has one
// source: the version in the forms Debian and Windows Installer accept, the systemd unit of an
// installation in /opt/vyrn, the service's names, its recovery actions as sc.exe takes them, the
// ACLs of the Windows installation's folders and the registration of its Event Log source.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "service/scm_api.hpp"

namespace vyrn::packaging {

// "v0.6.6-beta" as a Debian version, "0.6.6~beta": the leading "v" goes and a pre-release part
// sorts before the release ('~'). An error for text Debian does not take as a version.
platform::Result<std::string> debianVersion(std::string_view version);

// "v0.6.6-beta" as a Windows Installer product version, "0.6.6": three numbers (major and minor
// up to 255, build up to 65535), a missing one 0, the rest dropped. An error for text that does
// not start with a number.
platform::Result<std::string> msiVersion(std::string_view version);

// The arguments of `sc.exe failure <service>` that set these actions:
// "reset= 86400 actions= restart/30000/restart/60000/restart/120000".
std::string scFailureArguments(const service::RecoveryActions& actions);

// The names packageText knows, one a line, for the usage message.
std::string_view packageTextNames();

// The text of that name (packageTextNames), without a final newline but for the unit file, which
// ends in one; an error for another name. The versions are those of `version`, the build's own
// when it is empty.
platform::Result<std::string> packageText(std::string_view name, std::string_view version = {});

}  // namespace vyrn::packaging
