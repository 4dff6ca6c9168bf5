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
#include "platform/http.hpp"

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
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kMaxAge{60};

    std::optional<TokenConfirmation> find(const std::string& token, Clock::time_point now);
    void remember(const std::string& token, TokenConfirmation confirmation, std::chrono::seconds sessionLeft,
                  Clock::time_point now);
    void forget(const std::string& token);
    void forgetAll();

private:
    struct Entry {
        TokenConfirmation confirmation;
        Clock::time_point expires;
    };
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

// The process's confirmations. The status page forgets them all when the VMS credentials change.
ConfirmedTokens& confirmedTokens();

// The VMS's answer for a token (session lookup, then the administrator check), remembered.
// Empty username: the VMS does not know the token.
TokenConfirmation confirmToken(const std::string& token);

// "vms-" + the VMS server's ID (letters and digits only) + "-".
std::string expectedTokenPrefix(const db::systemStatus& status);

bool checkAuthentication(platform::HttpResponse& response, const platform::HttpRequest& request,
                         const db::systemStatus& status);

}  // namespace vyrn::handlers
