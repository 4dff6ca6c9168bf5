// The URL of an HTTP rule action, taken apart: rules write user info into it
// ("https://user:pass@127.0.0.1:7001/...", "http://:@127.0.0.1:8080/...") and servers' IDs in
// braces into its path, which strict URI parsers refuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::vms_sim {

struct ActionUrl {
    std::string scheme;  // lower case
    bool hasUserInfo = false;
    std::string user;        // decoded as a query component: "+" is a space, %XX a byte
    std::string password;    // likewise; empty when the user info has none
    std::string host;        // an IPv6 address without its brackets
    std::uint16_t port = 0;  // the scheme's default when the URL names none
    std::string target;      // path and query, "/" at least; the fragment dropped
};

// Fails on a URL without "scheme://", with an empty host or a bad port.
platform::Result<ActionUrl> parseActionUrl(std::string_view url);

// The URL with the password of its user info replaced by "***", for records and logs.
std::string maskedUrl(std::string_view url);

}  // namespace vyrn::vms_sim
