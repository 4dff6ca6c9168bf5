// The session cookie: reading it from a request, setting and expiring it on a response.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/http.hpp"
#include "platform/clock.hpp"

namespace vyrn::handlers {

inline constexpr std::string_view kSessionCookie = "vyrn-runtime-guid";
inline constexpr std::chrono::hours kSessionCookieLifetime{24};

// The value of the named cookie in the request's Cookie headers, if present.
std::optional<std::string> requestCookie(const http::HttpRequest& request, std::string_view name);

// Path "/", Expires 24 hours from now, HttpOnly, SameSite=Lax (so other sites' forms and scripts
// do not carry it).
void setSessionCookie(http::HttpResponse& response, std::string_view token,
                      platform::Clock::WallTime now = platform::systemClock().wallNow());

// The same name with an empty value and an Expires date one hour ago; nothing else.
void expireSessionCookie(http::HttpResponse& response,
                         platform::Clock::WallTime now = platform::systemClock().wallNow());

}  // namespace vyrn::handlers
