// rest/v{2,4}/login/sessions: logging in, looking up a session and ending it.
#include <algorithm>

#include "platform/crypto.hpp"
#include "vms_sim/router.hpp"

namespace vyrn::vms_sim {

namespace {

bool isV4(const RouteContext& ctx) { return ctx.path.starts_with("rest/v4/"); }

// The requested lifetime: at least 5 s, at most the site's limit; the limit when absent.
std::chrono::seconds lifetimeFor(const Json& body, std::chrono::seconds limit) {
    auto it = body.find("durationS");
    if (it == body.end() || !it->is_number_integer()) return limit;
    auto wanted = it->get<long long>();
    if (wanted < 5) return limit;
    return std::min(limit, std::chrono::seconds(wanted));
}

ApiReply login(RouteContext& ctx) {
    Json body = Json::parse(ctx.request.body, nullptr, false);
    if (!body.is_object()) return errorReply(ErrorId::badRequest, "Request body is not a JSON object");
    auto username = body.find("username");
    auto password = body.find("password");
    if (username == body.end() || !username->is_string() || password == body.end() || !password->is_string()) {
        return errorReply(ErrorId::missingParameter, "Missing required parameter: username, password");
    }
    if (!ctx.state.users.passwordMatches(username->get<std::string>(), password->get<std::string>())) {
        // rest/v4 reports a failed login as a parameter error; older APIs as 401.
        if (isV4(ctx)) return errorReply(ErrorId::invalidParameter, "Wrong password");
        return errorReply(ErrorId::unauthorized, "Wrong password");
    }
    auto token = newSessionToken(ctx.state.serverIdHex());
    auto id = platform::uuidV4();
    if (!token || !id) return errorReply(ErrorId::internalServerError, "Cannot create a session");
    Session session{*id, *token, username->get<std::string>(), ctx.now,
                    ctx.now + lifetimeFor(body, ctx.state.sessionLifetime)};
    const Session& added = ctx.state.sessions.add(std::move(session));
    return jsonReply(sessionJson(added, ctx.now, isV4(ctx)));
}

// An unknown or ended session is 404: 401 stays reserved for the caller's own credentials, so
// a client does not take a stale looked-up token for its own expired one.
ApiReply lookupSession(RouteContext& ctx) {
    std::string token = ctx.params.at(0);
    if (token == "-" || token == "current") token = bearerToken(ctx.request);
    const Session* session = ctx.state.sessions.findLive(token, ctx.now);
    if (!session) return errorReply(ErrorId::notFound, "Session not found");
    return jsonReply(sessionJson(*session, ctx.now, isV4(ctx)));
}

// A logout: the session ends at once, 404 as for a lookup when there is no live one. The token
// itself is the credential (the VMS asks for no authorisation here); "-" and "current" name the
// caller's own session.
ApiReply endSession(RouteContext& ctx) {
    std::string token = ctx.params.at(0);
    if (token == "-" || token == "current") token = bearerToken(ctx.request);
    if (!ctx.state.sessions.end(token, ctx.now)) return errorReply(ErrorId::notFound, "Session not found");
    return emptyReply(200);
}

}  // namespace

std::vector<Route> loginRoutes() {
    return {
        {"POST", "rest/v2/login/sessions", ApiGate::Any, Access::Public, false, login},
        {"GET", "rest/v2/login/sessions/{token}", ApiGate::Any, Access::Bearer, false, lookupSession},
        {"DELETE", "rest/v2/login/sessions/{token}", ApiGate::Any, Access::Public, false, endSession},
        {"POST", "rest/v4/login/sessions", ApiGate::ModernOnly, Access::Public, false, login},
        {"GET", "rest/v4/login/sessions/{token}", ApiGate::ModernOnly, Access::Bearer, false, lookupSession},
        {"DELETE", "rest/v4/login/sessions/{token}", ApiGate::ModernOnly, Access::Public, false, endSession},
    };
}

}  // namespace vyrn::vms_sim
