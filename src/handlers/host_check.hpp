// The router's guard against DNS rebinding: a request must name the program in its Host.
//
// A page of another site whose name is re-pointed to 127.0.0.1 after it loaded is of the same
// origin as its own requests to the program, so the cross-site check lets them through; only the
// name the browser puts in Host tells them apart. So every request, whatever its method, must
// name this machine: "localhost", an IP literal (no name, so nothing to re-point), one of the
// computer's own host names, or a name in the setting AllowedHosts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.hpp"

namespace vyrn::handlers {

enum class HostVerdict {
    Accepted,
    Missing,        // no Host header, or an empty one
    Repeated,       // more than one Host header
    Malformed,      // not a host with an optional port, or a target that is neither a path nor an absolute URI
    TargetDiffers,  // an absolute-form target names another host or port than the Host header
    UnknownName,    // a well-formed name that is not one of this program's
};

// A refusal is answered with 400, as HTTP/1.1 asks for a missing, repeated or invalid Host; a name
// this program does not answer for is such a Host. (421 Misdirected Request would say the same, but
// browsers send a request answered with it once more, so each refusal would be made twice.)
inline constexpr int kHostRefusalStatus = 400;

// Why a request was refused, for the log record and the answer.
std::string_view verdictName(HostVerdict verdict);

// A Host value (or an absolute target's authority) taken apart.
struct HostValue {
    std::string name;  // lower case; an IPv6 literal keeps its brackets, a name loses one final dot
    std::string port;  // as written; empty when none was
    bool ipLiteral = false;
};

// "name", "name:port", "1.2.3.4:port", "[v6]:port"; none for anything else (user info, an empty
// name, a port that is not digits, an IPv6 address without brackets, spaces and other bytes no
// browser puts in a host name).
std::optional<HostValue> parseHostValue(std::string_view text);

// The request's host as far as its own headers and target decide, with no list of names.
struct RequestHost {
    HostVerdict verdict = HostVerdict::Accepted;  // Accepted: the name decides
    HostValue host;
    bool alwaysAllowed = false;  // "localhost" or an IP literal
};

RequestHost readRequestHost(const http::HttpRequest& request);

// The names of AllowedHosts: separated by commas and white space, lower case, one final dot
// dropped; empty pieces left out.
std::vector<std::string> splitAllowedHosts(std::string_view setting);

// The names of splitAllowedHosts joined by ", ": the form the setting is stored and shown in.
std::string joinedAllowedHosts(std::string_view setting);

// Whether every name of the text is a host name (letters, digits, "-" and "_" in labels of at most
// 63 bytes between dots, at most 253 bytes in all, one final dot allowed): no scheme, port, path,
// wildcard or IPv6 literal.
bool isValidAllowedHosts(std::string_view setting);

// The names a request may use besides localhost and IP literals.
struct KnownHostNames {
    std::vector<std::string> machine;  // the computer's own names, as the system spells them
    std::string allowedHosts;          // the setting AllowedHosts
};

// Whether `name` (as parseHostValue gives it) is one of them, without regard to case or one final
// dot.
bool isKnownHostName(std::string_view name, const KnownHostNames& names);

// The decision on the request's Host headers and target and the known names (pure).
HostVerdict checkRequestHost(const http::HttpRequest& request, const KnownHostNames& names);
// The same, the names asked for only when the decision needs them: for a well-formed name that is
// neither localhost nor an IP literal.
HostVerdict checkRequestHost(const http::HttpRequest& request, const std::function<KnownHostNames()>& knownNames);

}  // namespace vyrn::handlers
