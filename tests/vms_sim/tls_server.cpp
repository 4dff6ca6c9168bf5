/*
 * Serves HTTPS from one thread that runs one io_context. An accept loop makes a Connection for
 * each socket, and the connection moves through handshake, read, responder call and write, then
 * reads again while keep-alive holds. The shared_ptr captured in a pending handler keeps a
 * connection alive; a stalled one has no pending handler, so the server holds it by a strong
 * reference instead. Public methods that touch connections or the acceptor of a running server
 * post that work to the I/O thread and wait, which is why those members have no lock.
 */
#include "vms_sim/tls_server.hpp"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/log.hpp"
#include "vms_sim/query.hpp"

namespace vyrn::vms_sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{10};
// Covers both the wait for the next request on a kept-alive connection and the receiving of it.
constexpr std::chrono::seconds kIdleTimeout{60};
constexpr std::chrono::seconds kWriteTimeout{30};
// A larger body makes the read fail, so the connection is closed without a response.
constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;

// Declared ahead because Impl holds pointers to connections, while the class body needs the
// complete Impl.
class Connection;

}  // namespace

// Members go in reverse order: the stalled connections first, then the acceptor, then the I/O
// context (its pending handlers still own connections), and the TLS context last.
struct TlsServer::Impl {
    TlsIdentity identity;
    Responder responder;
    ssl::context tls{ssl::context::tls_server};
    asio::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    // After the first successful listen this holds the port really bound, so opening again takes
    // the same one.
    tcp::endpoint endpoint;
    // Read by any thread (port()); written on the I/O thread when the listener opens again.
    std::atomic<std::uint16_t> boundPort = 0;
    // Weak, so a finished connection frees itself; accept() sweeps out the expired entries.
    std::vector<std::weak_ptr<Connection>> connections;  // I/O thread only
    std::vector<std::shared_ptr<Connection>> stalled;    // I/O thread only
    std::thread thread;

    void accept();
    platform::Status openAcceptor();
    void closeConnections();

    // Runs fn on the I/O thread and waits for its result.
    template <class Fn>
    auto onIoThread(Fn fn) -> decltype(fn()) {
        // Blocks until the I/O thread has run fn, and rethrows here what fn throws. Calling it
        // from the I/O thread would make that thread wait for itself, and without a running thread
        // nothing would run the task, hence the joinable() checks in the callers.
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(ioc, [&task] { task(); });
        return result.get();
    }
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, TlsServer::Impl* server)
        : stream_(std::move(socket), server->tls), delay_(stream_.get_executor()), server_(server) {
        // The client may already be gone; the error code then leaves peer_ empty instead of
        // throwing from the constructor.
        beast::error_code ec;
        auto remote = lowest().socket().remote_endpoint(ec);
        if (!ec) peer_ = remote.address().to_string() + ":" + std::to_string(remote.port());
    }

    void start() {
        // When the deadline passes, the pending operation fails with a timeout error and its
        // handler closes the connection. Each later step sets its own deadline.
        lowest().expires_after(kHandshakeTimeout);
        stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->closeNow();
            self->read();
        });
    }

    // I/O thread: cuts the connection, cancelling whatever it waits for.
    void closeNow() {
        // Can run twice for one connection: closing aborts a pending read or write, whose handler
        // then calls this again. Errors from the shutdown are therefore dropped.
        beast::error_code ec;
        delay_.cancel();
        lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest().close();
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void read() {
        // A Beast parser takes a single message, so each request gets a new one. buffer_ is kept,
        // as it may already hold the first bytes of the next request.
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        lowest().expires_after(kIdleTimeout);
        bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->closeNow();
            self->answer();
        });
    }

    void answer() {
        auto message = parser_->release();
        http::HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        auto split = splitTarget(request.target);
        request.path = "/" + split.path;
        request.rawQuery = std::move(split.rawQuery);
        for (const auto& field : message.base()) {
            request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        }
        request.body = std::move(message.body());
        request.peerAddress = peer_;

        Answer answer;
        // An exception leaving this handler would pass through ioc.run() and end the process. The
        // client gets an empty 500 instead, with no delay or stall, since `answer` still has its
        // defaults.
        try {
            answer = server_->responder(request);
        } catch (const std::exception& e) {
            platform::logError("VMS simulator handler failed", {{"uri", request.target}, {"err", e.what()}});
            answer.response.status = 500;
        }
        // A stall wins over a delay. Nothing is pending after this return, so the entry in
        // `stalled` is what keeps the connection open.
        if (answer.stall) {
            lowest().expires_never();
            server_->stalled.push_back(shared_from_this());
            return;
        }
        auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
        out->version(message.version());
        out->result(static_cast<unsigned>(answer.response.status));
        // insert() keeps repeated names, where set() would leave only the last header of a name.
        for (const auto& h : answer.response.headers) out->insert(h.name, h.value);
        out->body() = std::move(answer.response.body);
        out->keep_alive(message.keep_alive());
        // Sets Content-Length from the body, so it has to come after the body is in place.
        out->prepare_payload();
        if (answer.delay.count() <= 0) return write(out);
        lowest().expires_never();
        delay_.expires_after(answer.delay);
        // closeNow() cancels the timer; the handler then gets an error, writes nothing and lets go
        // of the connection. Other connections are served during the wait.
        delay_.async_wait([self = shared_from_this(), out](beast::error_code ec) {
            if (!ec) self->write(out);
        });
    }

    void write(std::shared_ptr<bhttp::response<bhttp::string_body>> response) {
        lowest().expires_after(kWriteTimeout);
        // async_write only refers to the message, so the handler's copy of the shared_ptr keeps it
        // alive until the write ends.
        bhttp::async_write(stream_, *response,
                           [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                               if (ec) return self->closeNow();
                               if (response->keep_alive()) return self->read();
                               self->lowest().expires_after(kWriteTimeout);
                               self->stream_.async_shutdown([self](beast::error_code) { self->closeNow(); });
                           });
    }

    // Declared before delay_, which takes its executor from it.
    beast::ssl_stream<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    asio::steady_timer delay_;
    TlsServer::Impl* server_;
    std::string peer_;
};

}  // namespace

void TlsServer::Impl::accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Closing the acceptor aborts the pending accept. Returning on that error even if a
            // new acceptor is already in place leaves openAcceptor()'s accept loop as the only
            // one.
            if (ec == asio::error::operation_aborted || !acceptor || !acceptor->is_open()) return;
            platform::logError("VMS simulator accept failed", {{"err", ec.message()}});
        } else {
            auto connection = std::make_shared<Connection>(std::move(socket), this);
            std::erase_if(connections, [](const auto& weak) { return weak.expired(); });
            connections.push_back(connection);
            connection->start();
        }
        if (acceptor && acceptor->is_open()) accept();
    });
}

platform::Status TlsServer::Impl::openAcceptor() {
    beast::error_code ec;
    // Built aside and moved into place only once it listens, so a failure leaves `acceptor` empty.
    // Each step is skipped after an error, so the message tells the first one.
    tcp::acceptor a(ioc);
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        return platform::Error("failed to listen on " + endpoint.address().to_string() + ":" +
                               std::to_string(endpoint.port()) + ": " + ec.message());
    }
    // With port 0 the system picks one: if it gives 50123, endpoint changes from 0 to 50123 and a
    // later reopening binds 50123.
    boundPort = a.local_endpoint().port();
    endpoint.port(boundPort.load());
    acceptor.emplace(std::move(a));
    accept();
    return {};
}

void TlsServer::Impl::closeConnections() {
    for (auto& weak : connections) {
        if (auto connection = weak.lock()) connection->closeNow();
    }
    connections.clear();
    // Stalled connections are in both lists; clearing this one drops the strong references.
    for (auto& connection : stalled) connection->closeNow();
    stalled.clear();
}

TlsServer::TlsServer(TlsIdentity identity, Responder responder) : impl_(std::make_unique<Impl>()) {
    impl_->identity = std::move(identity);
    impl_->responder = std::move(responder);
}

TlsServer::~TlsServer() { stop(); }

platform::Status TlsServer::start(const std::string& host, std::uint16_t port) {
    beast::error_code ec;
    // Takes a literal IP address only; a host name such as "localhost" is refused, as nothing is
    // resolved here.
    auto address = asio::ip::make_address(host, ec);
    if (ec) return platform::Error("failed to listen on " + host + ": " + ec.message());
    impl_->endpoint = tcp::endpoint(address, port);
    impl_->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3, ec);
    if (!ec) impl_->tls.use_certificate_chain(asio::buffer(impl_->identity.certificatePem), ec);
    if (!ec) impl_->tls.use_private_key(asio::buffer(impl_->identity.privateKeyPem), ssl::context::pem, ec);
    if (ec) return platform::Error("failed to load the TLS certificate: " + ec.message());
    if (auto failed = impl_->openAcceptor(); !failed.ok()) return failed;
    impl_->thread = std::thread([impl = impl_.get()] {
        // Keeps run() from returning when nothing is pending, as after setListening(false).
        // Without it later posts would never run and their callers would wait forever.
        auto guard = asio::make_work_guard(impl->ioc);
        impl->ioc.run();
    });
    return {};
}

std::uint16_t TlsServer::port() const { return impl_->boundPort; }

platform::Status TlsServer::setListening(bool listening) {
    if (!impl_->thread.joinable()) return platform::Error("the HTTPS server is not running");
    return impl_->onIoThread([impl = impl_.get(), listening]() -> platform::Status {
        if (!listening) {
            if (impl->acceptor) {
                beast::error_code ec;
                impl->acceptor->close(ec);
                impl->acceptor.reset();
            }
            impl->closeConnections();
            return {};
        }
        if (impl->acceptor) return {};
        return impl->openAcceptor();
    });
}

void TlsServer::releaseStalled() {
    if (!impl_->thread.joinable()) return;
    impl_->onIoThread([impl = impl_.get()] {
        for (auto& connection : impl->stalled) connection->closeNow();
        impl->stalled.clear();
    });
}

void TlsServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->onIoThread([impl = impl_.get()] {
        if (impl->acceptor) {
            beast::error_code ec;
            impl->acceptor->close(ec);
            impl->acceptor.reset();
        }
        impl->closeConnections();
    });
    // The work guard would keep run() going, so it is told to stop before the join. After the join
    // the thread is no longer joinable, and a second stop() returns at once.
    impl_->ioc.stop();
    impl_->thread.join();
}

}  // namespace vyrn::vms_sim
