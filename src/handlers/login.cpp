#include "handlers/login.hpp"

#include "handlers/auth.hpp"
#include "handlers/cookies.hpp"
#include "handlers/form.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/render.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

using platform::logInfo;

void redirect(http::HttpResponse& response, std::string location) {
    response.status = 302;
    response.setHeader("Location", std::move(location));
}

void handleLoginGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    bool isAuthUser = ctx.isAuthUser;
    // Only a well-formed token of this VMS is looked up; anything else is no login.
    if (auto cookie = wellFormedSessionCookie(request, ctx.status)) {
        TokenConfirmation confirmation = confirmToken(ctx, *cookie);
        if (!confirmation.username.empty()) {
            isAuthUser = confirmation.isAdmin;
            if (!isAuthUser) {
                logInfo("User is not an NxAdmin");
                ctx.confirmedTokens().forget(*cookie);
                expireSessionCookie(response);
            }
        } else {
            logInfo("Session token is invalid or user not found");
            isAuthUser = false;
        }
    }
    logInfo(isAuthUser ? "User is authenticated" : "User is not authenticated");
    PageCommon common = commonFor(ctx);
    common.isAuthUser = isAuthUser;
    renderPage(response, ctx.templates(), PageChrome{"templates/login.html"}, common);
}

void handleLoginPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto form = parseForm(request.body);
    if (!form) return;  // an unreadable form gets an empty 200
    // Without the server's identity no cookie could ever match the expected prefix: a first start
    // that could not reach the VMS would lock everyone out until a restart.
    if (ctx.status.HardwareID.empty()) nx::refreshLocalServerInfo(ctx.vms());
    const std::string username = firstValue(*form, "username");
    std::string token = ctx.vms().refreshBearerToken(username, firstValue(*form, "password"));
    if (!token.empty()) {
        logInfo("User logged in", {{"username", username}});
        setSessionCookie(response, token);
    } else {
        platform::logWarn("Login refused", {{"username", username}});
        expireSessionCookie(response);
    }
    redirect(response, "/login.html");
}

void handleLogoutGet(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    // Only a well-formed token of this VMS names a session there; the cookie goes either way.
    if (auto cookie = wellFormedSessionCookie(request, ctx.status)) endBrowserSession(ctx, *cookie);
    expireSessionCookie(response);
    redirect(response, "/index.html");
}

}  // namespace vyrn::handlers
