// The logins the program has confirmed with the VMS, and the tokens logged out.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clock.hpp"

namespace vyrn::handlers {

// What the VMS said about a token.
struct TokenConfirmation {
    std::string username;
    bool isAdmin = false;
};

// Remembers the VMS's confirmation of a token so a page does not cost two VMS requests each
// time: at most 60 s, never past the session's remaining lifetime. Also the tokens logged out.
// The application keeps one for its life; the status page forgets every confirmation when the
// VMS credentials change.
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

}  // namespace vyrn::handlers
