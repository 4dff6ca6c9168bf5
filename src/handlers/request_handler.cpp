#include "handlers/request_handler.hpp"

#include <algorithm>

#include "db/db_handle.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "db/system_status.hpp"
#include "handlers/api_v1.hpp"
#include "handlers/auth.hpp"
#include "handlers/cross_site.hpp"
#include "handlers/device_pages.hpp"
#include "handlers/host_check.hpp"
#include "handlers/login.hpp"
#include "handlers/memory_stats_page.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/request_context.hpp"
#include "handlers/routes.hpp"
#include "handlers/schedule_pages.hpp"
#include "handlers/static_pages.hpp"
#include "handlers/status_pages.hpp"
#include "handlers/timer_pages.hpp"
#include "platform/host_names.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

// Headers that carry credentials; the debug record leaves them out.
bool isSecretHeader(std::string_view name) {
    return platform::equalsIgnoreCase(name, "Cookie") || platform::equalsIgnoreCase(name, "Authorization") ||
           platform::equalsIgnoreCase(name, "Proxy-Authorization");
}

// The request's headers as the debug record shows them, the secret ones left out.
std::string headersForLog(const http::HttpRequest& request) {
    std::vector<const http::HttpHeader*> headers;
    for (const auto& h : request.headers) {
        if (!isSecretHeader(h.name)) headers.push_back(&h);
    }
    std::sort(headers.begin(), headers.end(), [](auto* a, auto* b) { return a->name < b->name; });
    std::string text = "map[";
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (i > 0) text += ' ';
        text += headers[i]->name + ":[" + headers[i]->value + "]";
    }
    return text + "]";
}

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
bool refuseUnknownHost(http::HttpResponse& response, const http::HttpRequest& request) {
    HostVerdict verdict = checkRequestHost(request, [] {
        return KnownHostNames{platform::machineHostNames(), db::getSetting(db::keys::kAllowedHosts)};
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

// Every request but the memory figures needs the database; once it is closed (shutdown) the
// answer is 503, also for a request that was still running when it closed.
void serveRequest(http::HttpResponse& response, const http::HttpRequest& request) {
    if (isMemoryStatsRequest(request)) {
        memoryStatsHandler(response, request);
        return;
    }
    if (!db::isDatabaseOpen()) throw db::DatabaseClosed("sql: database is closed");
    if (request.method == "GET") {
        getHandler(response, request);
    } else if (request.method == "POST") {
        postHandler(response, request);
    } else if (request.method == "PUT" || request.method == "DELETE") {
        response.status = 501;
    } else {
        response.status = 405;
    }
}

}  // namespace

void requestHandler(http::HttpResponse& response, const http::HttpRequest& request) {
    // Every record made for the request says where it came from: a refused login or cross-site
    // request can be traced to its sender.
    platform::LogContext remote({{"remote", request.peerAddress}});
    try {
        if (refuseUnknownHost(response, request) || refuseCrossSite(response, request)) return;
        serveRequest(response, request);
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

void answerAsGet(http::HttpResponse& response, const http::HttpRequest& request) {
    response = http::HttpResponse{};
    getHandler(response, request);
}

std::optional<FormPairs> readPostedForm(http::HttpResponse& response, const http::HttpRequest& request,
                                        bool isAuthUser) {
    if (!isAuthUser) {
        answerAsGet(response, request);
        return std::nullopt;
    }
    auto fields = parseFormPairs(request.body);
    if (!fields) {
        response.status = 400;
        response.body.clear();
        return std::nullopt;
    }
    return std::move(*fields);
}

void getHandler(http::HttpResponse& response, const http::HttpRequest& request) {
    RequestContext ctx(db::getSystemDb());
    ctx.isAuthUser = checkAuthentication(response, request, ctx);
    switch (routeGet(request.target)) {
        case GetRoute::ApiV1: return handleAPIV1Get(response, request, ctx);
        case GetRoute::Profiles: return handleProfilesGet(response, request, ctx);
        case GetRoute::Timers: return handleTimersGet(response, request, ctx);
        case GetRoute::TimerStatus: return handleTimerStatusGet(response, request, ctx);
        case GetRoute::Schedule: return handleScheduleGet(response, request, ctx);
        case GetRoute::ScheduleStatus: return handleScheduleStatusGet(response, request, ctx);
        case GetRoute::Status: return handleStatusGet(response, request, ctx);
        case GetRoute::LoggingConfig: return handleLoggingConfig(response, request, ctx);
        case GetRoute::Login: return handleLoginGet(response, request, ctx);
        case GetRoute::Logout: return handleLogoutGet(response, request, ctx);
        case GetRoute::StaticFile: return handleStaticFileGet(response, request);
        case GetRoute::StaticHtml: return handleStaticHTMLGet(response, request, ctx);
        case GetRoute::Servers: return handleServersGet(response, request, ctx);
        case GetRoute::Passwords: return handlePasswordsGet(response, request, ctx, "");
        case GetRoute::PasswordsWithThumbnails: return handlePasswordsGet(response, request, ctx, kShowThumbnails);
        case GetRoute::Lists: return handleListsGet(response, request, ctx);
    }
}

void postHandler(http::HttpResponse& response, const http::HttpRequest& request) {
    RequestContext ctx(db::getSystemDb());
    ctx.isAuthUser = checkAuthentication(response, request, ctx);
    switch (routePost(request.target)) {
        case PostRoute::Profiles: return handleProfilesPost(response, request, ctx);
        case PostRoute::Timers: return handleTimersPost(response, request, ctx);
        case PostRoute::Schedule: return handleSchedulePost(response, request, ctx);
        case PostRoute::Status: return handleStatusPost(response, request, ctx);
        case PostRoute::LoggingConfig: return handleLoggingConfig(response, request, ctx);
        case PostRoute::Login: return handleLoginPost(response, request, ctx);
        case PostRoute::ApiV1: return handleAPIV1Post(response, request, ctx);
        default:
            // Nothing is written.
            platform::logDebug("POST handler debug", {{"header", headersForLog(request)}});
            response.status = 200;
    }
}

}  // namespace vyrn::handlers
