// The program's HTTP listener: asynchronous I/O on one thread; each request's handler on a thread
// of its own, up to a cap past which requests get 503 with Retry-After.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http/http.hpp"
#include "platform/error.hpp"

namespace vyrn::http {

using platform::Error;
using platform::Result;
using platform::Status;

struct HttpServerLimits {
    std::size_t headerBytes = 64 * 1024;      // request line and headers; 431 above
    std::size_t bodyBytes = 4 * 1024 * 1024;  // request body; 413 above
    std::chrono::seconds idleTimeout{60};     // a kept-alive connection waiting for its next request
    std::chrono::seconds readTimeout{30};     // reading a request body once its headers arrived
    std::chrono::seconds writeTimeout{30};    // writing a response
    // Handlers may block on the database or the VMS (10 s a request), so none waits for another:
    // each runs on a thread of its own, which ends once idle this long. Past the cap of requests
    // under way a request is answered 503 with this Retry-After instead of waiting.
    std::size_t maxHandlerThreads = 256;
    std::chrono::milliseconds handlerIdleTimeout{2000};
    // Once the last handler thread has ended, this much later, what the burst left goes back
    // (AfterBurst, then the heap's free pages): the threads that ended just before the last one
    // may still be handing their caches back to the heap.
    std::chrono::milliseconds releaseDelay{1000};
    std::chrono::seconds retryAfter{5};
};

class HttpServer {
public:
    explicit HttpServer(HttpHandler handler, HttpServerLimits limits = {}, AnswersAtOnce answersAtOnce = {},
                        AfterBurst afterBurst = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port and serves on threads of its own until shutdown().
    Status listen(const std::string& host, std::uint16_t port);

    // The port actually bound (useful when listening on port 0).
    std::uint16_t port() const;

    // Handler threads running or idle, and those running a request.
    std::size_t handlerThreads() const;
    std::size_t busyHandlerThreads() const;

    // Stops accepting, closes idle connections and waits for the requests in progress,
    // at most for the deadline; an error when the deadline ran out first.
    Status shutdown(std::chrono::milliseconds deadline);

    struct Impl;  // opaque: the networking types stay in the .cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vyrn::http
