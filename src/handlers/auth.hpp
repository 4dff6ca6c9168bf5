// Who is logged in: the session cookie, checked against the VMS, with short-lived confirmations.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "db/system_status.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"
#include "platform/clock.hpp"

namespace vyrn::handlers {

// What the VMS said about a token.
struct TokenConfirmation {
    std::string username;
    bool isAdmin = false;
};

// Remembers the VMS's confirmation of a token so a page does not cost two VMS requests each
// time: at most 60 s, never past the session's remaining lifetime. Also the tokens logged out.
class ConfirmedTokens {
public:
    using Time = platform::Clock::SteadyTime;
    static constexpr std::chrono::seconds kMaxAge{60};
    // A logged-out token is refused as long as its cookie could live.
    static constexpr std::chrono::hours kRevokedFor{24};
    // The most logged-out tokens kept; past it the one kept longest goes first.
    static constexpr std::size_t kMaxRevoked = 1024;

    std::optional<TokenConfirmation> find(const std::string& token, Time now);
    // Nothing is remembered for a revoked token.
    void remember(const std::string& token, TokenConfirmation confirmation, std::chrono::seconds sessionLeft, Time now);
    void forget(const std::string& token);
    // Every confirmation goes; the revoked tokens stay revoked.
    void forgetAll();

    // A logout: the token's confirmation goes at once, and for kRevokedFor it confirms nothing,
    // also when a lookup that began before the logout answers after it, and also when the VMS
    // could not be told to end the session.
    void revoke(const std::string& token, Time now);
    bool isRevoked(const std::string& token, Time now);

private:
    struct Entry {
        TokenConfirmation confirmation;
        Time expires;
    };
    bool isRevokedLocked(const std::string& token, Time now);

    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<std::string, Time, std::less<>> revoked_;  // token -> when its revocation ends
};

// The process's confirmations. The status page forgets them all when the VMS credentials change.
ConfirmedTokens& confirmedTokens();

// The VMS's answer for a token (session lookup, then the administrator check), remembered for a
// while by the clock; the request's VMS client is made only when the VMS has to be asked.
// Empty username: the VMS does not know the token, or it was logged out (then without asking).
TokenConfirmation confirmToken(RequestContext& ctx, const std::string& token,
                               const platform::Clock& clock = platform::systemClock());

// "vms-" + the VMS server's ID (letters and digits only) + "-".
std::string expectedTokenPrefix(const db::systemStatus& status);

// The longest session cookie that is looked up in the VMS; its own tokens are a few dozen bytes.
inline constexpr std::size_t kMaxSessionTokenLength = 256;

// Whether a cookie value may be a token of this VMS: within the length bound, the expected prefix
// followed by something, and only the bytes A-Z a-z 0-9 . _ ~ - (so never a path, an escape or
// the VMS's own aliases "current" and "-" for the caller's session). Nothing else is looked up.
bool isWellFormedSessionToken(std::string_view token, std::string_view expectedPrefix);

// The request's session cookie when it is well formed for this VMS; none otherwise.
std::optional<std::string> wellFormedSessionCookie(const http::HttpRequest& request, const db::systemStatus& status);

// Logs the token out: revoked at once in confirmedTokens(), then its VMS session is ended (no lock
// is held across that request). A failure of the VMS is logged, without the token.
void endBrowserSession(RequestContext& ctx, const std::string& token,
                       const platform::Clock& clock = platform::systemClock());

// Whether a VMS administrator's session cookie came with the request; an invalid cookie is expired.
bool checkAuthentication(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
