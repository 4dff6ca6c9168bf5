#include "handlers/auth.hpp"

#include <algorithm>

#include "db/sealing.hpp"
#include "handlers/cookies.hpp"
#include "nx/session.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

TokenConfirmation confirmToken(RequestContext& ctx, const std::string& token, const platform::Clock& clock) {
    auto now = clock.steadyNow();
    if (ctx.confirmedTokens().isRevoked(token, now)) return {};
    if (auto known = ctx.confirmedTokens().find(token, now)) return *known;
    nx::VmsClient& vms = ctx.vms();
    nx::Session session = nx::getSessionDetails(vms, token);
    if (session.Username.empty()) {
        ctx.confirmedTokens().forget(token);
        return {};
    }
    TokenConfirmation confirmation{session.Username, nx::isNxAdmin(vms, session.Username)};
    ctx.confirmedTokens().remember(token, confirmation, std::chrono::seconds(session.ExpiresInS), now);
    return confirmation;
}

void endBrowserSession(RequestContext& ctx, const std::string& token, const platform::Clock& clock) {
    ctx.confirmedTokens().revoke(token, clock.steadyNow());
    if (auto ended = nx::endSession(ctx.vms(), token); !ended.ok()) {
        platform::logWarn("Failed to end the VMS session at logout", {{"err", ended.error().text()}});
    }
}

std::string expectedTokenPrefix(const db::systemStatus& status) {
    return "vms-" + db::sanitizeHardwareID(status.HardwareID, false) + "-";
}

bool isWellFormedSessionToken(std::string_view token, std::string_view expectedPrefix) {
    // With the 9-character prefix "vms-ab12-", a token must have 10 to 256 characters.
    if (token.size() > kMaxSessionTokenLength || token.size() <= expectedPrefix.size()) return false;
    if (!token.starts_with(expectedPrefix) || token == "current" || token == "-") return false;
    // Explicit ranges keep the test independent of the locale, and bytes above 127 match none of
    // them.
    auto allowed = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '~' || c == '-';
    };
    return std::all_of(token.begin(), token.end(), allowed);
}

std::optional<std::string> wellFormedSessionCookie(const http::HttpRequest& request, const db::systemStatus& status) {
    auto cookie = requestCookie(request, kSessionCookie);
    if (!cookie || !isWellFormedSessionToken(*cookie, expectedTokenPrefix(status))) return std::nullopt;
    return cookie;
}

bool checkAuthentication(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto cookie = requestCookie(request, kSessionCookie);
    if (!cookie) {
        platform::logDebug("Error getting session cookie", {{"err", "http: named cookie not present"}});
        return false;
    }
    if (!isWellFormedSessionToken(*cookie, expectedTokenPrefix(ctx.status))) {
        platform::logDebug("Cookie is invalid");
        expireSessionCookie(response);
        return false;
    }
    TokenConfirmation confirmation = confirmToken(ctx, *cookie);
    if (confirmation.username.empty()) return false;
    if (!confirmation.isAdmin) {
        ctx.confirmedTokens().forget(*cookie);
        expireSessionCookie(response);
        return false;
    }
    return true;
}

}  // namespace vyrn::handlers
