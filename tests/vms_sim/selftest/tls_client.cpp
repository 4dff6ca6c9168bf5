#include "tls_client.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>

namespace vyrn::vms_sim::selftest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The steps of one exchange, chained on one io_context that the caller runs with a deadline.
struct Exchange : std::enable_shared_from_this<Exchange> {
    Exchange(asio::io_context& ioc, ssl::context& tls) : stream(ioc, tls) {}

    void run(tcp::endpoint endpoint) {
        beast::get_lowest_layer(stream).async_connect(endpoint, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->finish(ec);
            self->stream.async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
                if (ec) return self->finish(ec);
                bhttp::async_write(self->stream, self->request, [self](beast::error_code ec, std::size_t) {
                    if (ec) return self->finish(ec);
                    bhttp::async_read(self->stream, self->buffer, self->response,
                                      [self](beast::error_code ec, std::size_t) { self->finish(ec); });
                });
            });
        });
    }

    void finish(beast::error_code ec) {
        done = true;
        if (ec) {
            reply.error = ec == asio::error::connection_refused ? "connection refused" : ec.message();
            return;
        }
        reply.status = static_cast<int>(response.result_int());
        reply.contentType = std::string(response[bhttp::field::content_type]);
        reply.body = response.body();
    }

    beast::ssl_stream<beast::tcp_stream> stream;
    bhttp::request<bhttp::string_body> request;
    bhttp::response<bhttp::string_body> response;
    beast::flat_buffer buffer;
    TlsReply reply;
    bool done = false;
};

}  // namespace

TlsReply httpsRequest(std::uint16_t port, std::string_view method, std::string_view target, std::string_view body,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      std::chrono::milliseconds timeout) {
    asio::io_context ioc;
    ssl::context tls(ssl::context::tls_client);
    tls.set_verify_mode(ssl::verify_none);

    auto exchange = std::make_shared<Exchange>(ioc, tls);
    auto& request = exchange->request;
    request.method_string(method);
    request.target(target);
    request.version(11);
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
    request.keep_alive(false);
    for (const auto& [name, value] : headers) request.set(name, value);
    if (!body.empty() || method == "POST" || method == "PATCH" || method == "PUT") {
        request.set(bhttp::field::content_type, "application/json");
        request.body() = std::string(body);
        request.prepare_payload();
    }
    exchange->run(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ioc.run_for(timeout);
    if (!exchange->done) {
        // Cut the connection and let the aborted steps finish, so nothing outlives this call.
        beast::get_lowest_layer(exchange->stream).close();
        ioc.restart();
        ioc.run();
        TlsReply out;
        out.error = "timeout";
        return out;
    }
    return exchange->reply;
}

}  // namespace vyrn::vms_sim::selftest
