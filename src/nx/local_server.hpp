// The identity (ID and version) of the VMS server on this machine.
#pragma once

#include <string>
#include <string_view>

#include "nx/json_codec.hpp"
#include "nx/vms_client.hpp"

namespace vyrn::nx {

struct local {
    std::string ID;  // braces as the VMS writes them
    std::string Version;

    static constexpr std::string_view kJsonName = "local";
    template <class V, class Self>
    static void jsonFields(V& v, Self& r) {
        v.field("id", r.ID, Omit::Never);
        v.field("version", r.Version, Omit::Never);
    }
};

// GET rest/v2/servers/this/info; empty fields on failure.
local getLocalServer(VmsClient& vms);

// The last dot-separated piece of a version ("" when unknown).
std::string localServerBuild(std::string_view version);
// The same of the client's version (which marks the VMS not connected when it is unknown).
std::string getLocalServerBuild(const VmsClient& vms);

// Asks the VMS for the local server and stores its ID (braces stripped) and version; keeps the
// stored values when the VMS cannot tell.
void refreshLocalServerInfo(VmsClient& vms);

}  // namespace vyrn::nx
