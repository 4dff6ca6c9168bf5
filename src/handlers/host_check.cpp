#include "handlers/host_check.hpp"

#include <algorithm>
#include <boost/url/ipv4_address.hpp>
#include <boost/url/ipv6_address.hpp>
#include <boost/url/parse.hpp>

#include "platform/text.hpp"

namespace vyrn::handlers {

namespace {

// One final dot names the same host ("localhost." is localhost); the comparison ignores it.
std::string withoutFinalDot(std::string name) {
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    return name;
}

// The port a missing one stands for under the target's scheme.
std::string effectivePort(const HostValue& host, std::string_view scheme) {
    if (!host.port.empty()) return host.port;
    if (platform::equalsIgnoreCase(scheme, "https")) return "443";
    return "80";
}

bool isLabelByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isHostName(std::string_view name) {
    if (name.ends_with('.')) name.remove_suffix(1);
    if (name.empty() || name.size() > 253) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = std::min(name.find('.', start), name.size());
        std::string_view label = name.substr(start, end - start);
        if (label.empty() || label.size() > 63 || !std::all_of(label.begin(), label.end(), isLabelByte)) return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

// Which Host headers the request carries.
std::vector<std::string_view> hostHeaders(const http::HttpRequest& request) {
    std::vector<std::string_view> values;
    for (const auto& header : request.headers) {
        if (platform::equalsIgnoreCase(header.name, "Host")) values.push_back(header.value);
    }
    return values;
}

}  // namespace

std::string_view verdictName(HostVerdict verdict) {
    switch (verdict) {
        case HostVerdict::Accepted: return "accepted";
        case HostVerdict::Missing: return "no Host";
        case HostVerdict::Repeated: return "more than one Host";
        case HostVerdict::Malformed: return "malformed Host or target";
        case HostVerdict::TargetDiffers: return "target names another host";
        case HostVerdict::UnknownName: return "unknown host name";
    }
    return "unknown host name";
}

std::optional<HostValue> parseHostValue(std::string_view text) {
    HostValue out;
    std::string_view host = text;
    std::string_view rest;
    if (text.starts_with('[')) {
        auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(0, close + 1);
        rest = text.substr(close + 1);
        if (!boost::urls::parse_ipv6_address(host.substr(1, host.size() - 2))) return std::nullopt;
        out.ipLiteral = true;
    } else if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        rest = text.substr(colon);
    }
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        out.port = std::string(rest.substr(1));
        if (!std::all_of(out.port.begin(), out.port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
    }
    out.name = platform::asciiLowered(host);
    if (out.ipLiteral) return out;
    // A name as browsers send it: letters, digits, "-", ".", "_", "~" and escapes; no user info.
    auto nameByte = [](char c) { return isLabelByte(c) || c == '.' || c == '~' || c == '%'; };
    if (out.name.empty() || !std::all_of(out.name.begin(), out.name.end(), nameByte)) return std::nullopt;
    out.name = withoutFinalDot(std::move(out.name));
    // "127.0.0.1." is the address with the final dot of a name.
    out.ipLiteral = static_cast<bool>(boost::urls::parse_ipv4_address(out.name));
    return out;
}

RequestHost readRequestHost(const http::HttpRequest& request) {
    RequestHost out;
    auto values = hostHeaders(request);
    if (values.size() > 1) {
        out.verdict = HostVerdict::Repeated;
        return out;
    }
    if (values.empty() || values.front().empty()) {
        out.verdict = HostVerdict::Missing;
        return out;
    }
    auto host = parseHostValue(values.front());
    if (!host) {
        out.verdict = HostVerdict::Malformed;
        return out;
    }
    out.host = std::move(*host);

    const std::string_view target = request.target;
    if (!target.starts_with('/') && target != "*") {
        // The absolute form: HTTP/1.1 takes the target's authority over Host, so the two must
        // agree, or the request would be judged by one name and served for the other.
        auto uri = boost::urls::parse_uri(target);
        if (!uri || !uri->has_authority()) {
            out.verdict = HostVerdict::Malformed;
            return out;
        }
        auto named = parseHostValue(uri->encoded_authority());
        if (!named) {
            out.verdict = HostVerdict::Malformed;
            return out;
        }
        std::string_view scheme = uri->scheme();
        if (named->name != out.host.name || effectivePort(*named, scheme) != effectivePort(out.host, scheme)) {
            out.verdict = HostVerdict::TargetDiffers;
            return out;
        }
    }
    out.alwaysAllowed = out.host.ipLiteral || out.host.name == "localhost";
    return out;
}

std::vector<std::string> splitAllowedHosts(std::string_view setting) {
    std::vector<std::string> names;
    constexpr std::string_view kSeparators = ", \t\r\n";
    std::size_t start = setting.find_first_not_of(kSeparators);
    while (start != std::string_view::npos) {
        std::size_t end = setting.find_first_of(kSeparators, start);
        names.push_back(withoutFinalDot(platform::asciiLowered(setting.substr(start, end - start))));
        start = setting.find_first_not_of(kSeparators, end);
    }
    return names;
}

std::string joinedAllowedHosts(std::string_view setting) {
    std::string text;
    for (const auto& name : splitAllowedHosts(setting)) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

bool isValidAllowedHosts(std::string_view setting) {
    auto names = splitAllowedHosts(setting);
    return std::all_of(names.begin(), names.end(), [](const std::string& name) { return isHostName(name); });
}

bool isKnownHostName(std::string_view name, const KnownHostNames& names) {
    std::string wanted = withoutFinalDot(platform::asciiLowered(name));
    auto same = [&](std::string_view known) { return withoutFinalDot(platform::asciiLowered(known)) == wanted; };
    if (std::any_of(names.machine.begin(), names.machine.end(), same)) return true;
    auto allowed = splitAllowedHosts(names.allowedHosts);
    return std::any_of(allowed.begin(), allowed.end(), same);
}

HostVerdict checkRequestHost(const http::HttpRequest& request, const std::function<KnownHostNames()>& knownNames) {
    RequestHost host = readRequestHost(request);
    if (host.verdict != HostVerdict::Accepted || host.alwaysAllowed) return host.verdict;
    return isKnownHostName(host.host.name, knownNames()) ? HostVerdict::Accepted : HostVerdict::UnknownName;
}

HostVerdict checkRequestHost(const http::HttpRequest& request, const KnownHostNames& names) {
    return checkRequestHost(request, [&] { return names; });
}

}  // namespace vyrn::handlers
