// A request's routing decisions: the session cookie, the query, the row of the route table, the
// cross-site guard and the host check, on a request read from the input as "METHOD target" then
// "Name: value" header lines.
#include <string>

#include "fuzz_checks.hpp"
#include "handlers/cookies.hpp"
#include "handlers/cross_site.hpp"
#include "handlers/form.hpp"
#include "handlers/host_check.hpp"
#include "handlers/routes.hpp"
#include "platform/text.hpp"

namespace {

using namespace vyrn;

// Takes any text without refusing it, so odd requests reach the checks too. "GET /?timer=1\nHost:
// a\n\nx" gives the method GET, the target "/?timer=1", one header and the body "x".
http::HttpRequest requestFrom(std::string_view text) {
    http::HttpRequest request;
    // Each call cuts one line off the captured text, so what is left after the headers is the
    // body. A last line without a newline empties the text, which ends the header loop.
    auto line = [&text]() {
        auto end = text.find('\n');
        std::string_view first = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        return first;
    };
    std::string_view start = line();
    auto space = start.find(' ');
    request.method = std::string(start.substr(0, space));
    // Split at the first space only: further spaces stay in the target. Without a space the whole
    // line is the method and the target is empty.
    request.target = space == std::string_view::npos ? std::string() : std::string(start.substr(space + 1));
    request.peerAddress = "127.0.0.1:40000";
    while (!text.empty()) {
        std::string_view header = line();
        if (header.empty()) break;
        auto colon = header.find(':');
        // A line without a colon becomes a header with that line as its name and an empty value.
        std::string_view value = colon == std::string_view::npos ? std::string_view() : header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers.push_back({std::string(header.substr(0, colon)), std::string(value)});
    }
    request.body = std::string(text);
    return request;
}

}  // namespace

// libFuzzer calls this once before the first input, so the log check is in place for every
// request.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const http::HttpRequest request = requestFrom(fuzz::inputText(data, size));

    if (auto cookie = handlers::requestCookie(request, handlers::kSessionCookie)) {
        fuzz::check(cookie->find(';') == std::string::npos, "a cookie value holds no ';'", *cookie);
    }

    auto query = handlers::parseQuery(request.target);
    const handlers::TargetParts parts = handlers::splitTarget(request.target);
    const handlers::Route* route = handlers::findRoute(request.method, request.target);
    // The comparison is case-sensitive: "get" must find no row.
    bool routed = request.method == "GET" || request.method == "POST";
    fuzz::check((route != nullptr) == routed, "GET and POST, and only they, find a row", request.method);
    if (route) {
        // A row with an empty path is exempt, as it stands for no single path.
        fuzz::check(route->path.empty() || route->path == parts.path, "a row's path is the target's whole path",
                    request.target);
        fuzz::check(parts.path != "/api/v1/" || route->path == "/api/v1/", "an API target routes to the API",
                    request.target);
        fuzz::check(route->access != handlers::Access::LoggedIn || !route->refusal.redirectTo.empty() ||
                        route->refusal.answer != nullptr,
                    "a row that refuses visitors says how", request.target);
    }

    bool changing = handlers::isStateChangingRequest(request);
    bool crossSite = handlers::isCrossSiteRequest(request);
    // This holds for an empty or made-up method as well, since just GET and HEAD are left out.
    if (request.method != "GET" && request.method != "HEAD")
        fuzz::check(changing, "every POST, PUT and DELETE changes something", request.method);
    if ((request.method == "GET" || request.method == "HEAD") && parts.path == "/api/v1/") {
        // The first key present picks the operation; the thumbnail, first of all, only reads.
        bool acts = query && !query->contains("thumbnail");
        // A query that does not parse, or one with a thumbnail, must count as reading:
        // "?thumbnail=1&timer=2" changes nothing, while "?timer=2" does. Only a key's presence
        // matters, not its value.
        if (acts) {
            acts = false;
            for (const char* key : {"eventrules", "callback", "timer", "timers", "schedule"})
                acts |= query->contains(key);
        }
        fuzz::check(changing == acts, "an API GET changes something exactly when it names an action", request.target);
    }
    if (request.header("Origin").empty() && request.header("Sec-Fetch-Site").empty())
        fuzz::check(!crossSite, "a request without Origin and Sec-Fetch-Site is not cross-site", request.target);

    // The second member holds several names in one text; the check below expects "vyrn.example"
    // without the space after the comma.
    const handlers::KnownHostNames names{{"vyrn-box"}, "nvr-01, vyrn.example"};
    handlers::RequestHost host = handlers::readRequestHost(request);
    handlers::HostVerdict verdict = handlers::checkRequestHost(request, names);
    if (verdict == handlers::HostVerdict::Accepted) {
        // Counted without regard to case, so "Host: a" followed by "host: b" makes two and must
        // not be accepted.
        std::size_t hosts = 0;
        for (const auto& h : request.headers) hosts += platform::equalsIgnoreCase(h.name, "Host") ? 1 : 0;
        fuzz::check(hosts == 1, "an accepted request has one Host", request.target);
        fuzz::check(!host.host.name.empty(), "an accepted host has a name", request.header("Host"));
        // Compared exactly, so an accepted name must already be in lower case here.
        bool known = host.alwaysAllowed || host.host.name == "vyrn-box" || host.host.name == "nvr-01" ||
                     host.host.name == "vyrn.example";
        fuzz::check(known, "an accepted host is localhost, an address or a known name", host.host.name);
        // Address literals are exempt because an IPv6 address contains colons.
        fuzz::check(host.host.ipLiteral || host.host.name.find_first_of(":@/ ") == std::string::npos,
                    "an accepted name holds no port, user info, path or space", host.host.name);
    }
    // The reading of the host does not see the known names, so its refusal must come through
    // unchanged. The reverse does not hold: a well-formed but unknown name may still be refused by
    // the full check.
    if (host.verdict != handlers::HostVerdict::Accepted)
        fuzz::check(verdict == host.verdict, "a request refused on its own is refused whatever the names",
                    request.target);
    return 0;
}
