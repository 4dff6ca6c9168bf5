// The route table: every address the program answers, with its handler, whether a request to it
// changes something (the cross-site check covers it then) and who may reach it. The router, the
// cross-site check and the login requirement all read it.
#pragma once

#include <span>
#include <string_view>

#include "handlers/request_context.hpp"

namespace vyrn::handlers {

// The parts of a raw request target, as sent (not percent-decoded): the path is the text before
// the first "?", the query the text after it. An absolute-form target ("http://host:port/path?q",
// which the host check accepts when it names this program) is taken from its path on.
struct TargetParts {
    std::string_view path;
    std::string_view query;
    bool hasQuery = false;  // there is a "?", even with nothing after it
};
TargetParts splitTarget(std::string_view target);

// What a row asks of the target's query.
class QueryTest {
public:
    // No "?" at all.
    static constexpr QueryTest none() { return QueryTest(Kind::None); }
    // Anything, or nothing.
    static constexpr QueryTest any() { return QueryTest(Kind::Any); }
    // "?" followed by exactly this text.
    static constexpr QueryTest exactly(std::string_view text) { return QueryTest(Kind::Exactly, text); }
    // A query that decodes and holds this key, with or without a value; one that cannot be
    // decoded holds none.
    static constexpr QueryTest key(std::string_view name) { return QueryTest(Kind::Key, name); }
    // The page family's own test of the whole target (a family's selector).
    static constexpr QueryTest where(bool (*test)(std::string_view target)) { return QueryTest(test); }

    bool matches(std::string_view target, const TargetParts& parts) const;

private:
    enum class Kind { None, Any, Exactly, Key, Where };
    constexpr explicit QueryTest(Kind kind, std::string_view text = {}) : kind_(kind), text_(text) {}
    constexpr explicit QueryTest(bool (*test)(std::string_view)) : kind_(Kind::Where), test_(test) {}

    Kind kind_;
    std::string_view text_;
    bool (*test_)(std::string_view) = nullptr;
};

// Who a row serves.
enum class Access {
    Anyone,       // every visitor gets the same answer
    VisitorView,  // a visitor without a login gets what the handler shows visitors (the login prompt,
                  // the status page's connection fields); the handler reads nothing else for them
    LoggedIn,     // only a logged-in VMS administrator; a visitor gets the row's refusal
    Loopback,     // only a peer on this machine (the VMS's calls); any other gets 403
};

// What a visitor without a login gets from a LoggedIn row; the row's handler does not run.
struct Refusal {
    std::string_view redirectTo;  // a 302 to this address, else
    Handler answer = nullptr;     // this handler's answer (a form posted without a login: its page)

    static constexpr Refusal redirect(std::string_view location) { return {location, nullptr}; }
    static constexpr Refusal by(Handler answer) { return {{}, answer}; }
};

struct Route {
    std::string_view method;  // "GET" or "POST"
    std::string_view path;    // the whole path, exactly; empty for the answers of unnamed targets
    QueryTest query;
    Handler handler;
    bool changesState;  // the cross-site check covers it: every POST, and the action GETs
    Access access;
    Refusal refusal = {};  // for LoggedIn rows
};

// Every row, in the order they are tried.
std::span<const Route> routeTable();

// The first row of the method whose path equals the target's and whose query test passes. A GET
// no row names is a file of the embedded folder (a page template when the target contains ".html"
// or is "/", else a static file); a POST no row names writes nothing. Null for other methods.
const Route* findRoute(std::string_view method, std::string_view target);

}  // namespace vyrn::handlers
