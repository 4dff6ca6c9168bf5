#include "handlers/peer_address.hpp"

#include <boost/url/ipv4_address.hpp>
#include <boost/url/ipv6_address.hpp>

namespace vyrn::handlers {

namespace {

bool isLoopbackHost(std::string_view host) {
    if (auto v4 = boost::urls::parse_ipv4_address(host)) return v4->is_loopback();
    auto v6 = boost::urls::parse_ipv6_address(host);
    if (!v6) return false;
    if (v6->is_loopback()) return true;
    // ::ffff:a.b.c.d carries the IPv4 address in its last four bytes.
    return v6->is_v4_mapped() && v6->to_bytes()[12] == 127;
}

}  // namespace

bool isLoopbackPeer(std::string_view peerAddress) {
    // The server always appends the port, so the address is everything before the last colon.
    auto colon = peerAddress.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view port = peerAddress.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    std::string_view host = peerAddress.substr(0, colon);
    if (host.starts_with('[')) {
        if (!host.ends_with(']')) return false;
        host = host.substr(1, host.size() - 2);
    }
    return isLoopbackHost(host);
}

}  // namespace vyrn::handlers
