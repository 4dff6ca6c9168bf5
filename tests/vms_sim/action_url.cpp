#include "vms_sim/action_url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/text.hpp"
#include "vms_sim/query.hpp"

namespace vyrn::vms_sim {

namespace {

struct UrlParts {
    std::string_view scheme;
    std::size_t authorityStart = 0;  // offsets into the URL
    std::size_t authorityEnd = 0;
};

bool splitUrl(std::string_view url, UrlParts& parts) {
    std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    parts.scheme = url.substr(0, sep);
    if (!std::all_of(parts.scheme.begin(), parts.scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
        return false;
    }
    parts.authorityStart = sep + 3;
    parts.authorityEnd = url.find_first_of("/?#", parts.authorityStart);
    if (parts.authorityEnd == std::string_view::npos) parts.authorityEnd = url.size();
    return true;
}

std::uint16_t defaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

platform::Result<ActionUrl> parseActionUrl(std::string_view url) {
    UrlParts parts;
    if (!splitUrl(url, parts)) return platform::Error("not an absolute URL");
    ActionUrl out;
    out.scheme = platform::asciiLowered(parts.scheme);

    std::string_view authority = url.substr(parts.authorityStart, parts.authorityEnd - parts.authorityStart);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        std::size_t colon = userInfo.find(':');
        out.hasUserInfo = true;
        out.user = percentDecode(userInfo.substr(0, colon), true);
        if (colon != std::string_view::npos) out.password = percentDecode(userInfo.substr(colon + 1), true);
        authority.remove_prefix(at + 1);
    }

    std::string_view portText;
    if (authority.starts_with('[')) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return platform::Error("unclosed IPv6 address");
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return platform::Error("bad text after the host");
        if (!after.empty()) portText = after.substr(1);
    } else {
        std::size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (out.host.empty()) return platform::Error("no host");

    out.port = defaultPort(out.scheme);
    if (!portText.empty()) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535) {
            return platform::Error("bad port");
        }
        out.port = static_cast<std::uint16_t>(value);
    }

    std::string_view rest = url.substr(parts.authorityEnd);
    rest = rest.substr(0, rest.find('#'));
    out.target = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
    return out;
}

std::string maskedUrl(std::string_view url) {
    UrlParts parts;
    if (!splitUrl(url, parts)) return std::string(url);
    std::string_view authority = url.substr(parts.authorityStart, parts.authorityEnd - parts.authorityStart);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) return std::string(url);
    std::size_t from = parts.authorityStart + colon + 1;
    std::size_t to = parts.authorityStart + at;
    return std::string(url.substr(0, from)) + "***" + std::string(url.substr(to));
}

}  // namespace vyrn::vms_sim
