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
// time: at most 60 s, never past the session's remaining lifetime.
class ConfirmedTokens {
public:
    using Time = platform::Clock::SteadyTime;
    static constexpr std::chrono::seconds kMaxAge{60};

    std::optional<TokenConfirmation> find(const std::string& token, Time now);
    void remember(const std::string& token, TokenConfirmation confirmation, std::chrono::seconds sessionLeft, Time now);
    void forget(const std::string& token);
    void forgetAll();

private:
    struct Entry {
        TokenConfirmation confirmation;
        Time expires;
    };
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

// The process's confirmations. The status page forgets them all when the VMS credentials change.
ConfirmedTokens& confirmedTokens();

// The VMS's answer for a token (session lookup, then the administrator check), remembered for a
// while by the clock; the request's VMS client is made only when the VMS has to be asked.
// Empty username: the VMS does not know the token.
TokenConfirmation confirmToken(RequestContext& ctx, const std::string& token,
                               const platform::Clock& clock = platform::systemClock());

// "vms-" + the VMS server's ID (letters and digits only) + "-".
std::string expectedTokenPrefix(const db::systemStatus& status);

// Whether a VMS administrator's session cookie came with the request; an invalid cookie is expired.
bool checkAuthentication(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx);

}  // namespace vyrn::handlers
