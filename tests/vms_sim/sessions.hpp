// Login sessions: bearer tokens with a lifetime, looked up on every authenticated request.
// Time is passed in, so tests move it by hand.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::vms_sim {

using SimClock = std::chrono::steady_clock;
using TimePoint = SimClock::time_point;

struct Session {
    std::string id;  // bare UUID, shown by the v4 login API only
    std::string token;
    std::string username;
    TimePoint created;
    TimePoint expires;
};

class SessionStore {
public:
    const Session& add(Session session);
    // The session of a token that has not expired at `now`; nullptr otherwise.
    const Session* findLive(std::string_view token, TimePoint now) const;
    // The live session of the token ends at `now` (a logout); false when there is none.
    bool end(std::string_view token, TimePoint now);
    // Every session ends at `now`; later lookups fail as for unknown tokens.
    void expireAll(TimePoint now);
    // Forgets sessions that ended before `now` (called now and then to keep the store small).
    void purge(TimePoint now);
    // Every session ever added, oldest first, purged ones too: the tests look for the tokens the
    // server handed out wherever they must not be.
    const std::vector<Session>& issued() const { return issued_; }

private:
    std::vector<Session> sessions_;
    std::vector<Session> issued_;
};

// "vms-" + the server ID's 32 hex digits + "-" + 10 random letters and digits, the shape real
// servers hand out.
platform::Result<std::string> newSessionToken(std::string_view serverIdHex);

// The login and session-lookup answer; "id" only where the API has it (v4).
nlohmann::ordered_json sessionJson(const Session& session, TimePoint now, bool withId);

}  // namespace vyrn::vms_sim
