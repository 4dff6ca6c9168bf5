#include "handlers/request_handler.hpp"

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/statements.hpp"
#include "db/system_status.hpp"
#include "handlers/auth.hpp"
#include "handlers/cross_site.hpp"
#include "handlers/host_check.hpp"
#include "handlers/login.hpp"
#include "handlers/memory_stats_page.hpp"
#include "handlers/peer_address.hpp"
#include "handlers/routes.hpp"
#include "platform/host_names.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

// Every Host header of the request, for the log record of a refusal.
std::string hostsForLog(const http::HttpRequest& request) {
    std::string text;
    for (const auto& header : request.headers) {
        if (!platform::equalsIgnoreCase(header.name, "Host")) continue;
        if (!text.empty()) text += ", ";
        text += header.value;
    }
    return text;
}

// The request does not name this program (a page whose name was re-pointed here, or a request
// that does not say clearly whom it is for): a plain error, and nothing is done. The computer's
// names and the setting are read only for a name that is neither localhost nor an IP literal.
bool refuseUnknownHost(http::HttpResponse& response, const http::HttpRequest& request, db::Database& database) {
    HostVerdict verdict = checkRequestHost(request, [&database] {
        return KnownHostNames{platform::machineHostNames(), db::getSetting(database, db::keys::kAllowedHosts)};
    });
    if (verdict == HostVerdict::Accepted) return false;
    platform::logWarn("Request for another host refused", {{"reason", verdictName(verdict)},
                                                           {"host", hostsForLog(request)},
                                                           {"method", request.method},
                                                           {"requestURI", request.target}});
    response.status = kHostRefusalStatus;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "Bad Request: " + std::string(verdictName(verdict));
    return true;
}

// A browser sent this for another site: 403, and nothing is done.
bool refuseCrossSite(http::HttpResponse& response, const http::HttpRequest& request) {
    if (!isStateChangingRequest(request) || !isCrossSiteRequest(request)) return false;
    platform::logWarn("Cross-site request refused", {{"method", request.method},
                                                     {"requestURI", request.target},
                                                     {"origin", request.header("Origin")},
                                                     {"secFetchSite", request.header("Sec-Fetch-Site")}});
    response.status = 403;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "Forbidden";
    return true;
}

// A caller the row does not serve: true when it has been answered.
bool refuseCaller(const Route& route, http::HttpResponse& response, const http::HttpRequest& request,
                  RequestContext& ctx) {
    switch (route.access) {
        case Access::Anyone:
        case Access::VisitorView: return false;
        case Access::LoggedIn:
            if (ctx.isAuthUser) return false;
            if (route.refusal.answer) {
                route.refusal.answer(response, request, ctx);
            } else {
                redirect(response, std::string(route.refusal.redirectTo));
            }
            return true;
        case Access::Loopback:
            if (isLoopbackPeer(request.peerAddress)) return false;
            platform::logDebug("API request refused from a non-loopback address", {{"requestURI", request.target}});
            response.status = 403;
            return true;
    }
    return false;
}

void serveRoute(const Route& route, http::HttpResponse& response, const http::HttpRequest& request,
                RequestContext& ctx) {
    if (refuseCaller(route, response, request, ctx)) return;
    route.handler(response, request, ctx);
}

// A method no row has.
void answerMethod(http::HttpResponse& response, const http::HttpRequest& request) {
    response.status = request.method == "PUT" || request.method == "DELETE" ? 501 : 405;
}

// Every request but the memory figures needs the database; once it is closed (shutdown) the
// answer is 503, also for a request that was still running when it closed.
void serveRequest(http::HttpResponse& response, const http::HttpRequest& request, const Services& services) {
    if (isMemoryStatsRequest(request)) {
        memoryStatsHandler(response, request);
        return;
    }
    if (services.database.isClosed()) throw db::DatabaseClosed("sql: database is closed");
    const Route* route = findRoute(request.method, request.target);
    if (!route) return answerMethod(response, request);
    // One snapshot of the settings for the request, and its session checked before any handler,
    // static files and the API included.
    RequestContext ctx(services, db::getSystemDb(services.database));
    ctx.isAuthUser = checkAuthentication(response, request, ctx);
    serveRoute(*route, response, request, ctx);
}

}  // namespace

void requestHandler(http::HttpResponse& response, const http::HttpRequest& request, const Services& services) {
    // Every record made for the request says where it came from: a refused login or cross-site
    // request can be traced to its sender.
    platform::LogContext remote({{"remote", request.peerAddress}});
    try {
        if (refuseUnknownHost(response, request, services.database) || refuseCrossSite(response, request)) return;
        serveRequest(response, request, services);
    } catch (const db::DatabaseClosed&) {
        response = http::HttpResponse{};
        response.status = 503;
        response.setHeader("Content-Type", "text/plain; charset=utf-8");
        response.body = "Service Unavailable: shutting down";
        return;
    }
    platform::logDebug("Request received", {{"uri", request.target}});
}

bool answersAtOnce(const http::HttpRequest& request) {
    if (!isMemoryStatsRequest(request)) return false;
    RequestHost host = readRequestHost(request);
    return host.verdict != HostVerdict::Accepted || host.alwaysAllowed;
}

void answerRoute(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    const Route* route = findRoute(request.method, request.target);
    if (!route) return answerMethod(response, request);
    serveRoute(*route, response, request, ctx);
}

}  // namespace vyrn::handlers
