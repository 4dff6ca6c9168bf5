// The simulator's HTTPS transport: Beast over TLS on one I/O thread. It knows nothing of the
// VMS; a responder turns each request into an answer, which may ask for a delay or a stall.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/http.hpp"
#include "platform/error.hpp"
#include "vms_sim/tls_identity.hpp"

namespace vyrn::vms_sim {

struct Answer {
    http::HttpResponse response;
    std::chrono::milliseconds delay{0};  // wait this long before writing the response
    bool stall = false;                  // never answer; the connection stays open
};

// Called on the I/O thread, one request at a time.
using Responder = std::function<Answer(const http::HttpRequest&)>;

class TlsServer {
public:
    TlsServer(TlsIdentity identity, Responder responder);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // Binds host:port (0 = any free port) and serves until stop().
    platform::Status start(const std::string& host, std::uint16_t port);
    std::uint16_t port() const;

    // Off: closes the listening socket and every connection, so clients meet "connection
    // refused". On: listens on the same port again.
    platform::Status setListening(bool listening);
    // Closes the connections whose requests were stalled.
    void releaseStalled();
    // Closes everything and joins the I/O thread; harmless when not started.
    void stop();

    struct Impl;  // the networking types stay in the .cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vyrn::vms_sim
