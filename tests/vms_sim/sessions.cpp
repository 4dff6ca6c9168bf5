/*
 * Stores login sessions twice: sessions_ serves lookups and shrinks when purge runs, while issued_
 * receives a copy of each one as it was added. Ending a session moves its expiry to the caller's
 * current time instead of erasing it, and findLive then rejects it. Two free functions build a
 * token and describe a session as JSON.
 */
#include "vms_sim/sessions.hpp"

#include <algorithm>

#include "platform/crypto.hpp"

namespace vyrn::vms_sim {

const Session& SessionStore::add(Session session) {
    issued_.push_back(session);
    sessions_.push_back(std::move(session));
    return sessions_.back();
}

// The pointer leads into sessions_, so it must not be used after purge has erased that session.
const Session* SessionStore::findLive(std::string_view token, TimePoint now) const {
    if (token.empty()) return nullptr;
    for (const auto& session : sessions_) {
        if (session.token == token) return now < session.expires ? &session : nullptr;
    }
    return nullptr;
}

bool SessionStore::end(std::string_view token, TimePoint now) {
    if (token.empty()) return false;
    for (auto& session : sessions_) {
        // Skipping expired sessions makes a second end of the same token return false.
        if (session.token != token || now >= session.expires) continue;
        session.expires = now;
        return true;
    }
    return false;
}

void SessionStore::expireAll(TimePoint now) {
    for (auto& session : sessions_) session.expires = std::min(session.expires, now);
}

void SessionStore::purge(TimePoint now) {
    // A session expiring exactly now is kept until a later purge, though findLive already refuses
    // it.
    std::erase_if(sessions_, [now](const Session& s) { return s.expires < now; });
}

platform::Result<std::string> newSessionToken(std::string_view serverIdHex) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto bytes = platform::randomBytes(10);
    if (!bytes) return platform::Error("failed to make a session token", bytes.error());
    std::string token = "vms-" + std::string(serverIdHex) + "-";
    for (auto b : *bytes) token.push_back(kAlphabet[b % kAlphabet.size()]);
    return token;
}

nlohmann::ordered_json sessionJson(const Session& session, TimePoint now, bool withId) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // Whole seconds that add up to the lifetime, as real servers report them (1 + 2591999).
    long long age = duration_cast<seconds>(now - session.created).count();
    long long lifetime = duration_cast<seconds>(session.expires - session.created).count();
    // Stays at 0 once the age has passed the lifetime.
    long long left = std::max(0LL, lifetime - age);
    nlohmann::ordered_json out;
    if (withId) out["id"] = session.id;
    out["username"] = session.username;
    out["token"] = session.token;
    out["ageS"] = age;
    out["expiresInS"] = left;
    return out;
}

}  // namespace vyrn::vms_sim
