// The systemd unit file of the service: its text made from the installation's settings, and the
// program read back from a unit file. Pure text, no I/O.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::service {

struct UnitSettings {
    std::string description = "Vyrn Server";
    std::string executable;        // absolute path of the installed program
    std::string workingDirectory;  // absolute; its etc/ and var/ are the paths the service may write
    std::string user;              // account and group the service runs as
    // A port below 1024 needs the one capability to bind it, which the account lacks otherwise.
    bool bindsPrivilegedPort = false;
};

// True for a port the service's account may bind only with CAP_NET_BIND_SERVICE (1 to 1023).
bool isPrivilegedPort(std::string_view port);

// The unit file's text, ending in a newline. Paths are written so that systemd reads them back
// unchanged (specifiers, quoting); callers check systemdTakesDirectory first.
std::string systemdUnitText(const UnitSettings& settings);

// False for a directory systemd cannot run the service from: quotes, backslashes and control
// characters, which it refuses in the path of a program, and a final space, which it strips from
// WorkingDirectory=.
bool systemdTakesDirectory(std::string_view dir);

// The program of the unit's first ExecStart= line, unquoted and unescaped as systemd reads it.
platform::Result<std::string> unitExecutable(std::string_view unitText);

}  // namespace vyrn::service
