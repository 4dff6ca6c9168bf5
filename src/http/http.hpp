// The request and response the HTTP server hands to handlers; no networking types leak out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrn::http {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;
    std::string target;  // the raw request target, path and query, as the client sent it
    std::string path;    // the target's path, percent-decoded
    std::string rawQuery;
    std::vector<HttpHeader> headers;
    std::string body;
    std::string peerAddress;  // from the socket, "ip:port"

    // The first value of a header, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<HttpHeader> headers;
    std::string body;

    // Replaces every header of that name.
    void setHeader(std::string_view name, std::string value);
    // Adds one more header line (Set-Cookie may appear several times).
    void addHeader(std::string_view name, std::string value);
    std::string header(std::string_view name) const;
};

using HttpHandler = std::function<void(HttpResponse&, const HttpRequest&)>;

// Tells the requests the handler answers at once, waiting on nothing (no database, no VMS): the
// server runs those on its I/O thread, so they are answered even when every handler thread is busy.
using AnswersAtOnce = std::function<bool(const HttpRequest&)>;

// Gives back what the handlers of a burst of requests left behind them outside the heap's free
// blocks (the database's surplus connections); runs on the I/O thread once the last handler
// thread has ended, just before the heap's free pages go back to the system.
using AfterBurst = std::function<void()>;

// The first value of the named header, compared without regard to case; empty when absent.
std::string findHeader(const std::vector<HttpHeader>& headers, std::string_view name);

}  // namespace vyrn::http
