/*
 * Takes one request from its raw target to a reply. routeRequest splits the target, strips a proxy
 * prefix naming this server, and searches the joined route tables for an open gate, a matching
 * pattern and the method, in that order. Bearer routes then look up the client's session before
 * the handler runs, and query shaping and the indentation flag are applied to what the handler
 * returns. The route table is built once and shared by all calls; everything else lives in the
 * passed state or the call's context.
 */
#include "vms_sim/router.hpp"

#include "platform/text.hpp"
#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

namespace {

// Empty segments count: "a/" gives "a" and "", so a trailing slash makes a path differ from its
// pattern. The parts are views into `path`, which must outlive them.
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool matchPattern(std::string_view pattern, std::string_view path, std::vector<std::string>& params) {
    auto want = segments(pattern);
    auto got = segments(path);
    if (want.size() != got.size()) return false;
    std::vector<std::string> found;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i].size() >= 2 && want[i].front() == '{' && want[i].back() == '}') {
            // A placeholder needs some text, so "x/" does not match "x/{id}".
            if (got[i].empty()) return false;
            found.emplace_back(got[i]);
        } else if (want[i] != got[i]) {
            return false;
        }
    }
    // Set only after a full match, so a failed attempt leaves the caller's `params` as they were.
    params = std::move(found);
    return true;
}

const std::vector<Route>& allRoutes() {
    // Built on first use and never changed afterwards, so routeRequest can hold a pointer to an
    // entry. Routes are searched in table order, and the first with the right method wins. Copying
    // a Route copies its string views and not their text, which must therefore live as long as the
    // program.
    static const std::vector<Route> routes = [] {
        std::vector<Route> all;
        for (auto table : {loginRoutes, userRoutes, serverInfoRoutes, serverRoutes, deviceRoutes, legacyRuleRoutes,
                           modernRuleRoutes}) {
            auto part = table();
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return routes;
}

bool gateOpen(ApiGate gate, const SimVersion& version) {
    switch (gate) {
        case ApiGate::Any: return true;
        case ApiGate::LegacyRules: return version.legacyRuleApi();
        case ApiGate::ModernOnly: return version.modernApi();
    }
    return false;
}

ApiReply notFound(std::string_view path) {
    return errorReply(ErrorId::notFound, "API method not found: /" + std::string(path));
}

}  // namespace

ProxyTarget resolveProxy(std::string_view path, std::string_view ownServerId) {
    ProxyTarget out;
    out.path = std::string(path);
    constexpr std::string_view kPrefix = "proxy/";
    // No prefix: the kind stays Direct and the whole path is kept.
    if (!path.starts_with(kPrefix)) return out;
    auto rest = path.substr(kPrefix.size());
    std::size_t slash1 = rest.find('/');
    if (slash1 == std::string_view::npos) return {ProxyTarget::Kind::OtherServer, {}};
    auto protocol = rest.substr(0, slash1);
    rest = rest.substr(slash1 + 1);
    std::size_t slash2 = rest.find('/');
    auto serverId = rest.substr(0, slash2);
    bool knownProtocol = protocol == "https-insecure" || protocol == "https" || protocol == "http";
    // Both IDs are brought to one form before comparing. With a matching ID,
    // "proxy/https/{ID}/a/b" leaves the path "a/b"; an unknown protocol is answered like a foreign
    // server.
    if (!knownProtocol || canonicalId(serverId) != canonicalId(ownServerId)) {
        return {ProxyTarget::Kind::OtherServer, {}};
    }
    out.kind = ProxyTarget::Kind::OwnServer;
    // Nothing after the server ID means an empty path, which then goes through routing like any
    // other.
    out.path = slash2 == std::string_view::npos ? std::string() : std::string(rest.substr(slash2 + 1));
    return out;
}

std::string bearerToken(const http::HttpRequest& request) {
    std::string value = request.header("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    // The length check comes first, so a header that is just the scheme gives no token. The scheme
    // is compared in any letter case.
    if (value.size() <= kScheme.size() || !platform::equalsIgnoreCase(value.substr(0, kScheme.size()), kScheme)) {
        return {};
    }
    // Extra blanks around the token are dropped: "Bearer  abc " gives "abc".
    std::size_t start = value.find_first_not_of(' ', kScheme.size());
    std::size_t end = value.find_last_not_of(" \t");
    if (start == std::string::npos) return {};
    return value.substr(start, end - start + 1);
}

ApiReply routeRequest(SimState& state, const http::HttpRequest& request, TimePoint now, Caller caller) {
    auto target = splitTarget(request.target);
    auto proxy = resolveProxy(target.path, state.serverId);
    if (proxy.kind == ProxyTarget::Kind::OtherServer) {
        return errorReply(ErrorId::notFound, "Server not found: /" + target.path);
    }

    const Route* route = nullptr;
    bool pathKnown = false;
    std::vector<std::string> params;
    for (const auto& candidate : allRoutes()) {
        // A closed gate is skipped before the path counts as known, so a route of the other API
        // generation ends as 404 and not as 405.
        if (!gateOpen(candidate.gate, state.version)) continue;
        std::vector<std::string> found;
        if (!matchPattern(candidate.pattern, proxy.path, found)) continue;
        pathKnown = true;
        // The search goes on after a path match with another method, because the same pattern may
        // be listed once per method.
        if (candidate.method == request.method) {
            route = &candidate;
            params = std::move(found);
            break;
        }
    }
    if (!route) {
        if (pathKnown) return errorReply(ErrorId::notAllowed, "Method not allowed: " + request.method);
        return notFound(proxy.path);
    }

    RouteContext context{state, request, proxy.path, std::move(params), parseQuery(target.rawQuery), now};
    // The server's own calls skip the lookup, so `context.session` stays null for them even on
    // Bearer routes and handlers must allow for that.
    if (route->access == Access::Bearer && caller == Caller::Client) {
        // Expired sessions go first; the pointer kept in the context is taken after the purge.
        state.sessions.purge(now);
        context.session = state.sessions.findLive(bearerToken(request), now);
        if (!context.session) return errorReply(ErrorId::unauthorized, "Unauthorized");
    }
    ApiReply reply = route->handler(context);
    // Error replies and replies without JSON are left as the handler made them.
    if (route->shapedByQuery && reply.status == 200 && reply.json) {
        reply.json = shapeByQuery(*reply.json, context.query);
    }
    reply.pretty = reply.json && prettyRequested(context.query);
    return reply;
}

}  // namespace vyrn::vms_sim
