// One HTTPS exchange on a fresh connection, with bounded waits. Certificate and host-name checks
// are off: the only peer is the VMS server on this machine, which presents its own certificate.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "http/http.hpp"
#include "platform/error.hpp"

namespace vyrn::http {

using platform::Error;
using platform::Result;
using platform::Status;

struct HttpsRequest {
    std::string method;  // GET, POST, PATCH, DELETE
    std::string host;    // an IP address or a name
    std::uint16_t port = 443;
    std::string target;  // path and query, starting with "/"
    std::vector<HttpHeader> headers;
    std::string body;  // sent (with its length) unless the method is GET
};

struct HttpsTimeouts {
    std::chrono::milliseconds connect{3000};  // TCP connect
    std::chrono::milliseconds total{10000};   // the whole exchange, connect included
};

struct HttpsReply {
    int status = 0;
    std::string reason;
    std::vector<HttpHeader> headers;
    std::string body;
    // Set when the status line and headers came but the body could not be read whole.
    Status bodyError;

    std::string header(std::string_view name) const;
};

// An error only when no answer came (refused, TLS failure, time-out before the headers).
Result<HttpsReply> httpsExchange(const HttpsRequest& request, HttpsTimeouts timeouts = {});

// The standard reason phrase of a status code ("No Content" for 204), empty when unknown.
std::string statusText(int status);

}  // namespace vyrn::http
