// The HTTPS exchange on POSIX systems: Beast over an OpenSSL stream.
#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "http/https_client.hpp"

namespace vyrn::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// 67,108,864 bytes, the most response body one exchange takes into memory.
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

// One context for the process; each exchange makes its own connection and keeps no session. Made
// on the first connection that reached the VMS: the TLS library's start-up (its cipher tables,
// about 1 MiB resident) waits until TLS is spoken, and it skips the system-wide OpenSSL
// configuration, which the program's one peer does not need.
ssl::context& clientContext() {
    static ssl::context context = [] {
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        ssl::context ctx(ssl::context::tls_client);
        ctx.set_verify_mode(ssl::verify_none);
        SSL_CTX_set_session_cache_mode(ctx.native_handle(), SSL_SESS_CACHE_OFF);
        return ctx;
    }();
    return context;
}

Error describe(const std::string& step, const beast::error_code& ec) {
    // Two codes can mean a time-out: Beast's own when the stream's timer fires, and the system's
    // when a connect gives up. Both read alike, for example "tls handshake: i/o timeout".
    if (ec == beast::error::timeout || ec == asio::error::timed_out) return Error(step + ": i/o timeout");
    return Error(step + ": " + ec.message());
}

}  // namespace

Result<HttpsReply> httpsExchange(const HttpsRequest& request, HttpsTimeouts timeouts) {
    asio::io_context ioc;
    beast::tcp_stream connection(ioc);
    auto deadline = std::chrono::steady_clock::now() + timeouts.total;
    auto remaining = [&] {
        auto left = deadline - std::chrono::steady_clock::now();
        return left > std::chrono::steady_clock::duration::zero() ? left : std::chrono::steady_clock::duration::zero();
    };

    beast::error_code ec;
    tcp::resolver resolver(ioc);
    auto endpoints = resolver.resolve(request.host, std::to_string(request.port), ec);
    if (ec) return describe("dial tcp", ec);

    // Each step runs the context until its handler has run; the stream's timer bounds it.
    auto runStep = [&] {
        ioc.restart();
        ioc.run();
    };

    connection.expires_after(std::min<std::chrono::steady_clock::duration>(timeouts.connect, remaining()));
    connection.async_connect(endpoints, [&](beast::error_code e, const tcp::endpoint&) { ec = e; });
    runStep();
    if (ec) return describe("dial tcp " + request.host + ":" + std::to_string(request.port), ec);

    beast::ssl_stream<beast::tcp_stream> stream(std::move(connection), clientContext());

    SSL_set_tlsext_host_name(stream.native_handle(), request.host.c_str());
    beast::get_lowest_layer(stream).expires_after(remaining());
    stream.async_handshake(ssl::stream_base::client, [&](beast::error_code e) { ec = e; });
    runStep();
    if (ec) return describe("tls handshake", ec);

    bhttp::request<bhttp::string_body> message;
    message.method_string(request.method);
    message.target(request.target);
    message.version(11);
    message.set(bhttp::field::host, request.host + ":" + std::to_string(request.port));
    message.set(bhttp::field::connection, "close");
    for (const auto& h : request.headers) message.set(h.name, h.value);
    if (request.method != "GET") {
        message.body() = request.body;
        message.prepare_payload();
    }
    beast::get_lowest_layer(stream).expires_after(remaining());
    bhttp::async_write(stream, message, [&](beast::error_code e, std::size_t) { ec = e; });
    runStep();
    if (ec) return describe("write", ec);

    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(kMaxBodyBytes);
    beast::get_lowest_layer(stream).expires_after(remaining());
    bhttp::async_read_header(stream, buffer, parser, [&](beast::error_code e, std::size_t) { ec = e; });
    runStep();
    if (ec) return describe("read", ec);

    HttpsReply reply;
    reply.status = static_cast<int>(parser.get().result_int());
    reply.reason = std::string(parser.get().reason());
    for (const auto& field : parser.get().base()) {
        reply.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    if (!parser.is_done()) {
        beast::get_lowest_layer(stream).expires_after(remaining());
        bhttp::async_read(stream, buffer, parser, [&](beast::error_code e, std::size_t) { ec = e; });
        runStep();
        // A peer that closes without TLS close_notify after a complete body is common; only an
        // incomplete body counts.
        if (ec && !parser.is_done()) reply.bodyError = describe("read body", ec);
    }
    reply.body = std::move(parser.get().body());
    // The connection just closes: waiting for the peer's TLS close_notify would cost every
    // exchange a round trip for nothing.
    return reply;
}

}  // namespace vyrn::http
