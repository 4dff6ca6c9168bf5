// The session cookie: reading it from a request, setting and expiring it on a response.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.hpp"

namespace vyrn::handlers {

inline constexpr std::string_view kSessionCookie = "vyrn-runtime-guid";
inline constexpr std::chrono::hours kSessionCookieLifetime{24};

// The value of the named cookie in the request's Cookie headers, if present.
std::optional<std::string> requestCookie(const platform::HttpRequest& request, std::string_view name);

// "Mon, 14 Dec 2026 05:00:00 GMT"
std::string httpDate(std::chrono::system_clock::time_point when);

// Path "/", Expires 24 hours from now, HttpOnly.
void setSessionCookie(platform::HttpResponse& response, std::string_view token,
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The same name with an empty value and an Expires date one hour ago; nothing else.
void expireSessionCookie(platform::HttpResponse& response,
                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace vyrn::handlers
