#include "handlers/login.hpp"

#include "handlers/auth.hpp"
#include "handlers/cookies.hpp"
#include "handlers/form.hpp"
#include "handlers/render.hpp"
#include "nx/nx_request.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

using platform::logInfo;

void redirect(platform::HttpResponse& response, std::string location) {
    response.status = 302;
    response.setHeader("Location", std::move(location));
}

void handleLoginGet(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                    const db::systemStatus& status) {
    if (auto cookie = requestCookie(request, kSessionCookie)) {
        TokenConfirmation confirmation = confirmToken(*cookie);
        if (!confirmation.username.empty()) {
            isAuthUser = confirmation.isAdmin;
            if (!isAuthUser) {
                logInfo("User is not an NxAdmin");
                confirmedTokens().forget(*cookie);
                expireSessionCookie(response);
            }
        } else {
            logInfo("Session token is invalid or user not found");
            isAuthUser = false;
        }
    }
    logInfo(isAuthUser ? "User is authenticated" : "User is not authenticated");
    HtmlOut page;
    page.Content = nx::getNxServerURL();
    page.Status = status;
    page.IsAuthUser = isAuthUser;
    renderPage(response, {"templates/layout.html", "templates/login.html"}, page);
}

void handleLoginPost(platform::HttpResponse& response, const platform::HttpRequest& request,
                     const db::systemStatus&) {
    auto form = parseForm(request.body);
    if (!form) return;  // an unreadable form gets an empty 200
    auto value = [&](const char* name) {
        auto it = form->find(name);
        return it == form->end() ? std::string() : it->second;
    };
    std::string token = nx::refreshBearerToken(value("username"), value("password"));
    if (!token.empty()) setSessionCookie(response, token);
    else expireSessionCookie(response);
    redirect(response, "/login.html");
}

void handleLogoutGet(platform::HttpResponse& response, const platform::HttpRequest& request) {
    if (auto cookie = requestCookie(request, kSessionCookie)) confirmedTokens().forget(*cookie);
    expireSessionCookie(response);
    redirect(response, "/index.html");
}

}  // namespace vyrn::handlers
