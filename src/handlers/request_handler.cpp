#include "handlers/request_handler.hpp"

#include <algorithm>

#include "db/system_status.hpp"
#include "handlers/api_v1.hpp"
#include "handlers/auth.hpp"
#include "handlers/login.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/routes.hpp"
#include "handlers/static_pages.hpp"
#include "platform/log.hpp"
#include "vyrn/memory_stats.hpp"

namespace vyrn::handlers {

namespace {

// The request's headers as the debug record shows them, the Cookie header left out.
std::string headersForLog(const platform::HttpRequest& request) {
    std::vector<const platform::HttpHeader*> headers;
    for (const auto& h : request.headers) {
        if (!platform::equalsIgnoreCase(h.name, "Cookie")) headers.push_back(&h);
    }
    std::sort(headers.begin(), headers.end(), [](auto* a, auto* b) { return a->name < b->name; });
    std::string text = "map[";
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (i > 0) text += ' ';
        text += headers[i]->name + ":[" + headers[i]->value + "]";
    }
    return text + "]";
}

}  // namespace

void requestHandler(platform::HttpResponse& response, const platform::HttpRequest& request) {
    if (request.path == "/memory-stats") {
        memoryStatsHandler(response, request);
        return;
    }
    if (request.method == "GET") {
        getHandler(response, request);
    } else if (request.method == "POST") {
        postHandler(response, request);
    } else if (request.method == "PUT" || request.method == "DELETE") {
        response.status = 501;
    } else {
        response.status = 405;
    }
    platform::logDebug("Request received", {{"uri", request.target}});
}

void getHandler(platform::HttpResponse& response, const platform::HttpRequest& request) {
    db::systemStatus status = db::getSystemDb();
    bool isAuthUser = checkAuthentication(response, request, status);
    switch (routeGet(request.target)) {
        case GetRoute::ApiV1: return handleAPIV1Get(response, request, isAuthUser, status);
        case GetRoute::Profiles: return handleProfilesGet(response, request, isAuthUser, status);
        case GetRoute::Login: return handleLoginGet(response, request, isAuthUser, status);
        case GetRoute::Logout: return handleLogoutGet(response, request);
        case GetRoute::StaticFile: return handleStaticFileGet(response, request);
        case GetRoute::StaticHtml: return handleStaticHTMLGet(response, request, isAuthUser, status);
        default:
            // Pages still to come: their targets go on to the rows after theirs.
            if (request.target.find(".html") != std::string::npos || request.target == "/") {
                return handleStaticHTMLGet(response, request, isAuthUser, status);
            }
            return handleStaticFileGet(response, request);
    }
}

void postHandler(platform::HttpResponse& response, const platform::HttpRequest& request) {
    db::systemStatus status = db::getSystemDb();
    bool isAuthUser = checkAuthentication(response, request, status);
    switch (routePost(request.target)) {
        case PostRoute::Profiles: return handleProfilesPost(response, request, isAuthUser, status);
        case PostRoute::Login: return handleLoginPost(response, request, status);
        case PostRoute::ApiV1: return handleAPIV1Post(response, request, status);
        default:
            // Nothing is written; pages still to come join above.
            platform::logDebug("POST handler debug", {{"header", headersForLog(request)}});
            response.status = 200;
    }
}

}  // namespace vyrn::handlers
