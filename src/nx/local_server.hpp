// The identity (ID and version) of the VMS server on this machine.
#pragma once

#include <string>

namespace vyrn::nx {

struct local {
    std::string ID;       // "id", braces as the VMS writes them
    std::string Version;  // "version"
};

// GET rest/v2/servers/this/info; empty fields on failure.
local getLocalServer();

// The setting "NxVersion"; when empty, a warning and "nxstatus" "Not Connected".
std::string getNxServerVersion();

// The last dot-separated piece of the version ("" when unknown).
std::string getLocalServerBuild();

// Stores the local server's ID (braces stripped) and version; keeps the stored values when the
// VMS cannot tell.
void refreshLocalServerInfo();

}  // namespace vyrn::nx
