#include "handlers/auth.hpp"

#include <algorithm>

#include "db/sealing.hpp"
#include "handlers/cookies.hpp"
#include "nx/session.hpp"
#include "platform/log.hpp"

namespace vyrn::handlers {

std::optional<TokenConfirmation> ConfirmedTokens::find(const std::string& token, Time now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(token);
    if (it == entries_.end()) return std::nullopt;
    if (now >= it->second.expires) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.confirmation;
}

void ConfirmedTokens::remember(const std::string& token, TokenConfirmation confirmation,
                               std::chrono::seconds sessionLeft, Time now) {
    auto lifetime = std::min<std::chrono::seconds>(kMaxAge, sessionLeft);
    if (lifetime <= std::chrono::seconds::zero()) return;
    std::lock_guard lock(mutex_);
    if (isRevokedLocked(token, now)) return;
    // Expired entries go whenever a new one comes, so the map stays as small as the live sessions.
    std::erase_if(entries_, [&](const auto& item) { return now >= item.second.expires; });
    entries_[token] = {std::move(confirmation), now + lifetime};
}

void ConfirmedTokens::forget(const std::string& token) {
    std::lock_guard lock(mutex_);
    entries_.erase(token);
}

void ConfirmedTokens::forgetAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void ConfirmedTokens::revoke(const std::string& token, Time now) {
    std::lock_guard lock(mutex_);
    entries_.erase(token);
    std::erase_if(revoked_, [&](const auto& item) { return now >= item.second; });
    if (revoked_.size() >= kMaxRevoked && !revoked_.contains(token)) {
        auto oldest = std::min_element(revoked_.begin(), revoked_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        revoked_.erase(oldest);
    }
    revoked_[token] = now + kRevokedFor;
}

bool ConfirmedTokens::isRevoked(const std::string& token, Time now) {
    std::lock_guard lock(mutex_);
    return isRevokedLocked(token, now);
}

bool ConfirmedTokens::isRevokedLocked(const std::string& token, Time now) {
    auto it = revoked_.find(token);
    if (it == revoked_.end()) return false;
    if (now < it->second) return true;
    revoked_.erase(it);
    return false;
}

ConfirmedTokens& confirmedTokens() {
    static ConfirmedTokens tokens;
    return tokens;
}

TokenConfirmation confirmToken(RequestContext& ctx, const std::string& token, const platform::Clock& clock) {
    auto now = clock.steadyNow();
    if (confirmedTokens().isRevoked(token, now)) return {};
    if (auto known = confirmedTokens().find(token, now)) return *known;
    nx::VmsClient& vms = ctx.vms();
    nx::Session session = nx::getSessionDetails(vms, token);
    if (session.Username.empty()) {
        confirmedTokens().forget(token);
        return {};
    }
    TokenConfirmation confirmation{session.Username, nx::isNxAdmin(vms, session.Username)};
    confirmedTokens().remember(token, confirmation, std::chrono::seconds(session.ExpiresInS), now);
    return confirmation;
}

void endBrowserSession(RequestContext& ctx, const std::string& token, const platform::Clock& clock) {
    confirmedTokens().revoke(token, clock.steadyNow());
    if (auto ended = nx::endSession(ctx.vms(), token); !ended.ok()) {
        platform::logWarn("Failed to end the VMS session at logout", {{"err", ended.error().text()}});
    }
}

std::string expectedTokenPrefix(const db::systemStatus& status) {
    return "vms-" + db::sanitizeHardwareID(status.HardwareID, false) + "-";
}

bool isWellFormedSessionToken(std::string_view token, std::string_view expectedPrefix) {
    if (token.size() > kMaxSessionTokenLength || token.size() <= expectedPrefix.size()) return false;
    if (!token.starts_with(expectedPrefix) || token == "current" || token == "-") return false;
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
        confirmedTokens().forget(*cookie);
        expireSessionCookie(response);
        return false;
    }
    return true;
}

}  // namespace vyrn::handlers
