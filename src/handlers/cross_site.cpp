#include "handlers/cross_site.hpp"

#include <string>

#include "handlers/routes.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

// "host" or "host:port" with the port made explicit; the server speaks plain HTTP, so a missing
// port is 80.
std::string hostWithPort(std::string_view authority, std::string_view defaultPort) {
    std::string host = platform::asciiLowered(authority);
    auto bracket = host.rfind(']');
    auto colon = host.rfind(':');
    bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    if (!hasPort) host += ":" + std::string(defaultPort);
    return host;
}

// Whether "scheme://host[:port]" names the address the request came to.
bool originIsOwn(std::string_view origin, std::string_view hostHeader) {
    constexpr std::string_view kScheme = "http://";
    if (hostHeader.empty()) return false;
    std::string scheme = platform::asciiLowered(origin.substr(0, kScheme.size()));
    if (scheme != kScheme) return false;
    std::string_view authority = origin.substr(kScheme.size());
    if (authority.empty() || authority.find_first_of("/?#@") != std::string_view::npos) return false;
    return hostWithPort(authority, "80") == hostWithPort(hostHeader, "80");
}

}  // namespace

bool isStateChangingRequest(const http::HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return true;
    // A HEAD is judged as the GET of the same target.
    const Route* route = findRoute("GET", request.target);
    return route && route->changesState;
}

bool isCrossSiteRequest(const http::HttpRequest& request) {
    std::string fetchSite = platform::asciiLowered(request.header("Sec-Fetch-Site"));
    if (fetchSite == "cross-site" || fetchSite == "same-site") return true;
    std::string origin = request.header("Origin");
    if (origin.empty()) return false;
    return !originIsOwn(origin, request.header("Host"));
}

}  // namespace vyrn::handlers
