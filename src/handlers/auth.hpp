// Who is logged in: the session cookie, checked against the VMS, with short-lived confirmations.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "db/system_status.hpp"
#include "handlers/confirmed_tokens.hpp"
#include "handlers/request_context.hpp"
#include "http/http.hpp"
#include "platform/clock.hpp"

namespace vyrn::handlers {

// The VMS's answer for a token (session lookup, then the administrator check), remembered for a
// while by the clock in the context's confirmed tokens; the request's VMS client is made only when the VMS has to be
// asked. Empty username: the VMS does not know the token, or it was logged out (then without asking).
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

// Logs the token out: revoked at once in the context's confirmed tokens, then its VMS session is ended (no lock
// is held across that request). A failure of the VMS is logged, without the token.
void endBrowserSession(RequestContext& ctx, const std::string& token,
                       const platform::Clock& clock = platform::systemClock());

// Whether a VMS administrator's session cookie came with the request; an invalid cookie is expired.
bool checkAuthentication(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
