#include "handlers/confirmed_tokens.hpp"

#include <algorithm>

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

}  // namespace vyrn::handlers
