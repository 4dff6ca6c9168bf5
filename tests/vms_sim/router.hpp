// Routing of VMS requests: the proxy prefix, the route table with its version gates and
// access rules, bearer-token checks, the `_with`/`_orderBy`/filter shaping of list answers and
// `_pretty`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/http.hpp"
#include "vms_sim/api_reply.hpp"
#include "vms_sim/query.hpp"
#include "vms_sim/sim_state.hpp"

namespace vyrn::vms_sim {

struct RouteContext {
    SimState& state;
    const http::HttpRequest& request;
    std::string path;                 // without the proxy prefix and the leading '/'
    std::vector<std::string> params;  // the {placeholders} of the route, in order
    QueryParams query;
    TimePoint now;
    const Session* session = nullptr;  // the caller's session on routes that need one
};

using RouteHandler = ApiReply (*)(RouteContext&);

enum class ApiGate {
    Any,          // every version
    LegacyRules,  // the ec2 rule API: below 6.1.2 (SimVersion::legacyRuleApi)
    ModernOnly,   // 6.1 and later
};

enum class Access {
    Public,  // no token needed
    Bearer,  // "Authorization: Bearer <live token>", else 401
};

struct Route {
    std::string_view method;
    std::string_view pattern;  // segments separated by '/', "{x}" matches one segment
    ApiGate gate;
    Access access;
    bool shapedByQuery;  // `_with` and `field=value` apply to the answer
    RouteHandler handler;
};

// The tables of each API area (api_*.cpp); the router takes their union.
std::vector<Route> loginRoutes();
std::vector<Route> userRoutes();
std::vector<Route> serverInfoRoutes();
std::vector<Route> serverRoutes();
std::vector<Route> deviceRoutes();
std::vector<Route> legacyRuleRoutes();
std::vector<Route> modernRuleRoutes();

struct ProxyTarget {
    enum class Kind { Direct, OwnServer, OtherServer } kind = Kind::Direct;
    std::string path;  // what remains after "proxy/<protocol>/<server id>/"
};

// "proxy/https-insecure/<id>/..." (also "https" and "http"); the ID may carry braces and any
// letter case.
ProxyTarget resolveProxy(std::string_view path, std::string_view ownServerId);

// The token of an "Authorization: Bearer <token>" header, or empty text.
std::string bearerToken(const http::HttpRequest& request);

enum class Caller {
    Client,  // a request from outside: routes that need a token check it
    Server,  // the server's own rule action calling its API, its credentials already checked
};

// One request against the state, without faults or transport: 404 for unknown paths and for
// paths of the other API generation, 405 for a known path with another method, 401 where a
// live token is needed and missing (clients only).
ApiReply routeRequest(SimState& state, const http::HttpRequest& request, TimePoint now, Caller caller = Caller::Client);

}  // namespace vyrn::vms_sim
