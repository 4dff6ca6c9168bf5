// The path under which the VMS forwards a request to a server of its site (here: always the
// local one).
#pragma once

#include <string>
#include <string_view>

namespace vyrn::nx {

inline constexpr std::string_view kProxyPrefix = "proxy/https-insecure/";

// "proxy/https-insecure/{<serverId>}/<endpoint>": the server addressed by its ID in braces, as
// the VMS writes server IDs; serverId comes without them.
inline std::string proxyPath(std::string_view serverId, std::string_view endpoint) {
    std::string path(kProxyPrefix);
    path += '{';
    path += serverId;
    path += "}/";
    path += endpoint;
    return path;
}

}  // namespace vyrn::nx
