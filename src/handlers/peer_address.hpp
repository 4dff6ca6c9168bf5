// Whether a request came from this machine, judged by the socket's peer address.
#pragma once

#include <string_view>

namespace vyrn::handlers {

// peerAddress is "ip:port" as the HTTP server writes it: "127.0.0.1:5000", "::1:5000" (IPv6
// without brackets) or "[::1]:5000". True for 127.0.0.0/8, ::1 and IPv4-mapped 127.x.x.x; false
// for every other address and for text that is not an address followed by a port.
bool isLoopbackPeer(std::string_view peerAddress);

}  // namespace vyrn::handlers
