/*
 * Finds a named cookie in the raw request headers and writes the Set-Cookie lines that begin or
 * end a session. Reading returns a copy of the first match, while both writers derive their
 * Expires date from the time passed in.
 */
#include "handlers/cookies.hpp"

#include "platform/text.hpp"
#include "platform/time_text.hpp"

namespace vyrn::handlers {

namespace {
// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<std::string> requestCookie(const http::HttpRequest& request, std::string_view name) {
    for (const auto& header : request.headers) {
        if (!platform::equalsIgnoreCase(header.name, "Cookie")) continue;
        std::string_view rest = header.value;
        while (!rest.empty()) {
            auto semicolon = rest.find(';');
            std::string_view pair = trim(rest.substr(0, semicolon));
            // Moving on before the pair is examined lets each "continue" below go to the next
            // pair; otherwise a pair without "=" would loop forever.
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
            auto equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            if (trim(pair.substr(0, equals)) != name) continue;
            // Only the first "=" separates, so "a=b=c" has the value "b=c".
            std::string_view value = trim(pair.substr(equals + 1));
            // The length test keeps a lone quote from serving as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return std::nullopt;
}

void setSessionCookie(http::HttpResponse& response, std::string_view token, platform::Clock::WallTime now) {
    response.addHeader("Set-Cookie", std::string(kSessionCookie) + "=" + std::string(token) + "; Path=/; Expires=" +
                                         platform::httpDate(now + kSessionCookieLifetime) + "; HttpOnly; SameSite=Lax");
}

void expireSessionCookie(http::HttpResponse& response, platform::Clock::WallTime now) {
    response.addHeader("Set-Cookie",
                       std::string(kSessionCookie) + "=; Expires=" + platform::httpDate(now - std::chrono::hours(1)));
}

}  // namespace vyrn::handlers
