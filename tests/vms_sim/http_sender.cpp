/*
 * Sends one HTTP/1.1 request and collects the reply by running asynchronous steps on the calling
 * thread. Each handler starts the next step or ends the exchange through finish, while the loop in
 * sendPlainHttp runs them in short slices and looks at the stop token and the deadline in between.
 */
#include "vms_sim/http_sender.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vyrn::vms_sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

// 16 MiB; a longer body makes the read fail, which leaves the status set, the body empty and an
// error.
constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds kPollStep{20};

// The asynchronous steps of one exchange; every handler runs on the caller's thread inside
// io_context::run_for, so no state is shared with another thread.
struct Exchange {
    // Declared first so that it is destroyed last, after the resolver and stream that use it.
    asio::io_context ioc{1};
    tcp::resolver resolver{ioc};
    beast::tcp_stream stream{ioc};
    beast::flat_buffer buffer;
    bhttp::request<bhttp::string_body> request;
    bhttp::response_parser<bhttp::string_body> parser;
    OutgoingReply reply;
    bool done = false;

    void finish(const char* step, const beast::error_code& ec) {
        // The first error stays, so the "timeout" or "stopped" set by abandon is not overwritten
        // by the cancelled handlers.
        if (ec && reply.error.empty()) reply.error = std::string(step) + ": " + ec.message();
        done = true;
    }

    // The handlers capture `this`, so the Exchange must stay in place until they have run.
    void start(const std::string& host, std::uint16_t port) {
        resolver.async_resolve(
            host, std::to_string(port), [this](beast::error_code ec, tcp::resolver::results_type found) {
                if (ec) return finish("resolve", ec);
                stream.async_connect(found, [this](beast::error_code ec, const tcp::endpoint&) {
                    if (ec) return finish("connect", ec);
                    bhttp::async_write(stream, request, [this](beast::error_code ec, std::size_t) {
                        if (ec) return finish("write", ec);
                        bhttp::async_read(stream, buffer, parser, [this](beast::error_code ec, std::size_t) {
                            // The status is kept even if the body fails to arrive, so a reply can
                            // carry both a status and an error.
                            if (parser.is_header_done()) reply.status = parser.get().result_int();
                            if (!ec) reply.body = parser.get().body();
                            finish("read", ec);
                        });
                    });
                });
            });
    }

    void abandon(const char* why) {
        reply.error = why;
        resolver.cancel();
        stream.cancel();
        // run() returns at once on a context that has stopped for lack of work, hence the restart.
        ioc.restart();
        ioc.run();  // the cancelled handlers run and end the chain
    }
};

}  // namespace

OutgoingReply sendPlainHttp(const OutgoingRequest& request, std::chrono::milliseconds timeout, std::stop_token stop) {
    Exchange x;
    x.parser.body_limit(kBodyLimit);
    x.request.version(11);
    if (auto verb = bhttp::string_to_verb(request.method); verb != bhttp::verb::unknown) {
        x.request.method(verb);
    } else {
        // method() throws on verb::unknown, so a method Beast does not know is passed on as text.
        x.request.method_string(request.method);
    }
    x.request.target(request.target);
    x.request.set(bhttp::field::host, request.host + ":" + std::to_string(request.port));
    x.request.set(bhttp::field::user_agent, "vms-sim");
    // set() replaces a field of the same name, so the caller can override Host and User-Agent, and
    // the last of several equal names wins.
    for (const auto& header : request.headers) x.request.set(header.name, header.value);
    x.request.keep_alive(false);
    x.request.body() = request.body;
    // Works out Content-Length from the body, so it has to follow it.
    x.request.prepare_payload();

    auto deadline = std::chrono::steady_clock::now() + timeout;
    // This limit covers the stream's connect, write and read but not the resolving; the deadline
    // in the loop covers that too.
    x.stream.expires_after(timeout);
    x.start(request.host, request.port);
    while (!x.done) {
        if (stop.stop_requested()) {
            x.abandon("stopped");
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            x.abandon("timeout");
            break;
        }
        if (x.ioc.stopped()) x.ioc.restart();
        x.ioc.run_for(kPollStep);
    }
    beast::error_code ignored;
    // Fails harmlessly when the connection was never made.
    x.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return x.reply;
}

}  // namespace vyrn::vms_sim
