#include "http/http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "http/accept_backoff.hpp"
#include "http/handler_pool.hpp"
#include "platform/log.hpp"
#include "platform/memory_stats.hpp"
#include "platform/net.hpp"
#include "platform/text.hpp"
#include "platform/time_text.hpp"

namespace vyrn::http {

using platform::equalsIgnoreCase;
using platform::logError;
using platform::logWarn;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A body without a declared type is labelled the way browsers expect of a small server.
std::string sniffContentType(const std::string& body) {
    // Leading whitespace is skipped, so "\n <p>" is HTML, while "{}" and a body of whitespace
    // alone are plain text.
    std::size_t i = body.find_first_not_of(" \t\r\n");
    if (i != std::string::npos && body[i] == '<') return "text/html; charset=utf-8";
    return "text/plain; charset=utf-8";
}

struct ParsedTarget {
    std::string path;
    std::string rawQuery;
    bool ok = false;
};

// The path is decoded but the query stays encoded, so an escaped "&" in a value is not taken for a
// separator: "/a%20b?x=%26" gives path "/a b" and query "x=%26". A target that does not parse
// leaves ok false.
ParsedTarget parseTarget(std::string_view target) {
    ParsedTarget out;
    auto url = boost::urls::parse_uri_reference(target);
    if (!url) return out;
    out.path = url->path();
    out.rawQuery = std::string(url->encoded_query());
    out.ok = true;
    return out;
}

using OutgoingResponse = bhttp::response<bhttp::string_body>;

// The handler's answer as it goes on the wire.
std::shared_ptr<OutgoingResponse> toWire(HttpResponse response, bool keepAlive, unsigned version) {
    auto out = std::make_shared<OutgoingResponse>();
    out->version(version);
    out->result(static_cast<unsigned>(response.status));
    bool hasContentType = false;
    for (auto& h : response.headers) {
        if (equalsIgnoreCase(h.name, "Content-Type")) hasContentType = true;
        out->insert(h.name, h.value);
    }
    if (!hasContentType && !response.body.empty()) {
        out->set(bhttp::field::content_type, sniffContentType(response.body));
    }
    out->set(bhttp::field::date, platform::httpDate(platform::systemClock().wallNow()));
    out->body() = std::move(response.body);
    out->keep_alive(keepAlive);
    out->prepare_payload();
    return out;
}

}  // namespace

class Session;

// Members are destroyed in reverse order: the handler pool first (it waits for its threads), then
// the acceptor and the I/O context (whose pending operations still hold sessions), and the session
// registry last, since sessions leave it as they are destroyed.
struct HttpServer::Impl {
    HttpHandler handler;
    HttpServerLimits limits;
    AnswersAtOnce answersAtOnce;
    AfterBurst afterBurst;

    // Guards inFlight, stopping and sessions, which the I/O thread shares with the thread that
    // calls shutdown.
    std::mutex mutex;
    std::condition_variable idleChanged;
    int inFlight = 0;  // requests whose handler runs or whose response is being written
    bool stopping = false;
    // Not owning: a session enters in its constructor and leaves in its destructor, so a pointer
    // found here under the mutex still refers to existing storage.
    std::unordered_set<Session*> sessions;
    std::uint16_t boundPort = 0;

    asio::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    asio::steady_timer acceptRetry{ioc};
    AcceptBackoff acceptBackoff;
    bool refusing = false;  // the last request past the cap was refused; I/O thread only
    asio::steady_timer memoryRelease{ioc};
    std::thread ioThread;
    HandlerPool handlers;

    Impl(HttpHandler h, HttpServerLimits l, AnswersAtOnce atOnce, AfterBurst after)
        : handler(std::move(h)),
          limits(l),
          answersAtOnce(std::move(atOnce)),
          afterBurst(std::move(after)),
          handlers({l.maxHandlerThreads, l.handlerIdleTimeout}, [this] { afterLastThread(); }) {}

    // Once the last handler thread has ended, what a burst of requests left goes back, so the idle
    // figure returns: first what the burst left outside the heap's free blocks, then the free pages.
    // A moment later (releaseDelay), on the I/O thread.
    void afterLastThread() {
        asio::post(ioc, [this] {
            memoryRelease.expires_after(limits.releaseDelay);
            memoryRelease.async_wait([this](beast::error_code ec) {
                if (ec || handlers.threads() != 0) return;
                if (afterBurst) afterBurst();
                platform::releaseFreeMemory();
            });
        });
    }

    // Asio keeps the state of every socket it has served in a pool it never shrinks, each made when
    // more sockets are open at once than ever before. Made during a burst, they would lie among the
    // burst's freed memory for good, each keeping a page of it resident; made here, before any
    // request, they sit together. As many as the handlers that may run at once; a socket the
    // system refuses ends the reservation early, which only costs that saving.
    void reserveSocketStates() {
        std::vector<tcp::socket> sockets;
        sockets.reserve(limits.maxHandlerThreads);
        for (std::size_t i = 0; i < limits.maxHandlerThreads; ++i) {
            tcp::socket socket(ioc);
            beast::error_code ec;
            socket.open(tcp::v4(), ec);
            if (ec) break;
            sockets.push_back(std::move(socket));
        }
    }

    // Runs the handler; a handler that throws gives 500.
    HttpResponse respond(const HttpRequest& request) {
        HttpResponse response;
        try {
            handler(response, request);
        } catch (const std::exception& e) {
            logError("Request handler failed", {{"uri", request.target}, {"err", e.what()}});
            response = HttpResponse{};
            response.status = 500;
        }
        return response;
    }

    // The answer past the cap of requests under way.
    HttpResponse tooBusy(const std::string& target) {
        if (!refusing) {
            logWarn("Too many requests under way; refusing with 503",
                    {{"limit", limits.maxHandlerThreads}, {"uri", target}});
        }
        refusing = true;
        HttpResponse response;
        response.status = 503;
        response.setHeader("Retry-After", std::to_string(limits.retryAfter.count()));
        response.setHeader("Content-Type", "text/plain; charset=utf-8");
        response.body = "Service Unavailable: too many requests under way";
        return response;
    }

    void accept();
    void beginRequest() {
        std::lock_guard lock(mutex);
        ++inFlight;
    }
    void endRequest() {
        std::lock_guard lock(mutex);
        --inFlight;
        // Wakes shutdown, which waits for the count to reach zero.
        idleChanged.notify_all();
    }
    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl* server) : stream_(std::move(socket)), server_(server) {
        beast::error_code ec;
        auto remote = stream_.socket().remote_endpoint(ec);
        // If the peer has already gone, the address stays empty and the session carries on; its
        // first read then reports the failure.
        if (!ec) peer_ = remote.address().to_string() + ":" + std::to_string(remote.port());
        std::lock_guard lock(server_->mutex);
        server_->sessions.insert(this);
    }

    ~Session() {
        std::lock_guard lock(server_->mutex);
        server_->sessions.erase(this);
    }

    void start() { readHeader(); }

    // Runs on the I/O thread: closes the connection when it waits for a new request.
    void closeIfIdle() {
        // The flag is set until a whole header has arrived, so a connection that has sent only
        // part of one counts as idle too.
        if (waitingForRequest_) closeNow();
    }

    // Runs on the I/O thread.
    void closeNow() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        // Closing makes the pending operation complete with an error; its callback then lets go of
        // the session.
        stream_.socket().close(ec);
    }

private:
    void readHeader() {
        waitingForRequest_ = true;
        // A Beast parser serves one message only, so each request gets a new one. The buffer is
        // kept, since it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->limits.headerBytes));
        parser_->body_limit(server_->limits.bodyBytes);
        stream_.expires_after(server_->limits.idleTimeout);
        bhttp::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        waitingForRequest_ = false;
        if (ec) return failRead(ec);
        // The idle timeout covered the wait for the header; from here the read timeout covers the
        // body.
        stream_.expires_after(server_->limits.readTimeout);
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void failRead(beast::error_code ec) {
        // Both limit errors belong to the category tested further down, so they must be picked out
        // first or they would be answered with a plain 400.
        if (ec == bhttp::error::header_limit) return replyAndClose(bhttp::status::request_header_fields_too_large);
        if (ec == bhttp::error::body_limit) return replyAndClose(bhttp::status::payload_too_large);
        // The client left, timed out or was cut off, so there is nobody to answer. end_of_stream
        // is the normal end of a kept-alive connection and also shares the parser's category,
        // hence its place before that test.
        if (ec == bhttp::error::end_of_stream || ec == asio::error::operation_aborted || ec == beast::error::timeout ||
            ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::bad_descriptor) {
            return close();
        }
        // Compares categories, not codes: bad_target merely stands for the parser's errors, so a
        // malformed method or header gets 400 as well.
        if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category()) {
            return replyAndClose(bhttp::status::bad_request);
        }
        close();
    }

    void onRead(beast::error_code ec) {
        if (ec) return failRead(ec);
        auto message = parser_->release();
        auto target = parseTarget(message.target());
        if (!target.ok) return replyAndClose(bhttp::status::bad_request);

        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        request.path = std::move(target.path);
        request.rawQuery = std::move(target.rawQuery);
        request.peerAddress = peer_;
        for (const auto& field : message.base()) {
            request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        }
        request.body = std::move(message.body());
        bool keepAlive = message.keep_alive();
        unsigned version = message.version();

        server_->beginRequest();
        if (server_->answersAtOnce && server_->answersAtOnce(request)) {
            return write(toWire(server_->respond(request), keepAlive, version));
        }
        std::string rawTarget = request.target;  // the task takes the request, refused or not
        bool started =
            server_->handlers.tryRun([self = shared_from_this(), request = std::move(request), keepAlive, version] {
                auto out = toWire(self->server_->respond(request), keepAlive, version);
                asio::post(self->stream_.get_executor(), [self, out] { self->write(out); });
            });
        if (started) {
            server_->refusing = false;
            return;
        }
        write(toWire(server_->tooBusy(rawTarget), keepAlive, version));
    }

    void write(std::shared_ptr<OutgoingResponse> response) {
        if (server_->isStopping()) response->keep_alive(false);
        stream_.expires_after(server_->limits.writeTimeout);
        bhttp::async_write(stream_, *response,
                           [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                               self->server_->endRequest();
                               if (ec || !response->keep_alive()) return self->close();
                               self->readHeader();
                           });
    }

    // Answers a request that never reached a handler. It was not counted by beginRequest, so there
    // is no endRequest here. The 11 means HTTP/1.1.
    void replyAndClose(bhttp::status status) {
        auto response = std::make_shared<bhttp::response<bhttp::string_body>>(status, 11);
        response->set(bhttp::field::date, platform::httpDate(platform::systemClock().wallNow()));
        response->keep_alive(false);
        response->prepare_payload();
        stream_.expires_after(server_->limits.writeTimeout);
        bhttp::async_write(stream_, *response,
                           [self = shared_from_this(), response](beast::error_code, std::size_t) { self->close(); });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    HttpServer::Impl* server_;
    std::string peer_;
    bool waitingForRequest_ = false;
};

void HttpServer::Impl::accept() {
    // The connection's work is serialised by the one I/O thread, so its socket needs no strand of
    // its own: a strand per connection leaves a mutex of Asio's per connection slot in the heap
    // for good, allocated in whichever page a burst of connections left free.
    acceptor->async_accept(ioc, [self = this](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            self->acceptBackoff.succeeded();
            std::make_shared<Session>(std::move(socket), self)->start();
            if (!self->isStopping()) self->accept();
            return;
        }
        if (ec == asio::error::operation_aborted || !self->acceptor->is_open()) return;
        auto delay = self->acceptBackoff.failed();
        logError("HTTP server error", {{"err", ec.message()}, {"retryInMs", delay.count()}});
        self->acceptRetry.expires_after(delay);
        self->acceptRetry.async_wait([self](beast::error_code waited) {
            if (!waited && !self->isStopping() && self->acceptor->is_open()) self->accept();
        });
    });
}

HttpServer::HttpServer(HttpHandler handler, HttpServerLimits limits, AnswersAtOnce answersAtOnce, AfterBurst afterBurst)
    : impl_(std::make_unique<Impl>(std::move(handler), limits, std::move(answersAtOnce), std::move(afterBurst))) {}

HttpServer::~HttpServer() {
    // Destroying a std::thread that is still joinable would end the process, so a server left
    // running is shut down here without a grace period.
    if (impl_->ioThread.joinable()) (void)shutdown(std::chrono::milliseconds(0));
}

Status HttpServer::listen(const std::string& host, std::uint16_t port) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return Error("listen tcp " + host + ":" + std::to_string(port) + ": " + ec.message());
    tcp::endpoint endpoint(address, port);
    tcp::acceptor acceptor(impl_->ioc);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec && !platform::prepareListenerSocket(static_cast<std::uintptr_t>(acceptor.native_handle()))) {
        return Error("listen tcp " + host + ":" + std::to_string(port) + ": cannot set the listener's options");
    }
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return Error("listen tcp " + host + ":" + std::to_string(port) + ": " + ec.message());
    impl_->reserveSocketStates();
    impl_->boundPort = acceptor.local_endpoint().port();
    impl_->acceptor.emplace(std::move(acceptor));
    impl_->accept();
    impl_->ioThread = std::thread([impl = impl_.get()] {
        auto guard = asio::make_work_guard(impl->ioc);
        impl->ioc.run();
    });
    return {};
}

std::uint16_t HttpServer::port() const { return impl_->boundPort; }

std::size_t HttpServer::handlerThreads() const { return impl_->handlers.threads(); }

std::size_t HttpServer::busyHandlerThreads() const { return impl_->handlers.busy(); }

Status HttpServer::shutdown(std::chrono::milliseconds deadline) {
    Impl* impl = impl_.get();
    if (!impl->ioThread.joinable()) return {};
    {
        std::lock_guard lock(impl->mutex);
        impl->stopping = true;
    }
    // Runs an action on every open connection, on the I/O thread, and waits for it.
    auto forEachSession = [impl](auto action) {
        std::promise<void> done;
        asio::post(impl->ioc, [impl, &done, &action] {
            beast::error_code ec;
            if (impl->acceptor) impl->acceptor->close(ec);
            impl->acceptRetry.cancel();
            std::vector<std::shared_ptr<Session>> open;
            {
                std::lock_guard lock(impl->mutex);
                for (Session* s : impl->sessions) {
                    if (auto alive = s->weak_from_this().lock()) open.push_back(std::move(alive));
                }
            }
            for (auto& s : open) action(*s);
            done.set_value();
        });
        done.get_future().wait();
    };
    forEachSession([](Session& s) { s.closeIfIdle(); });

    Status result;
    {
        std::unique_lock lock(impl->mutex);
        if (!impl->idleChanged.wait_for(lock, deadline, [&] { return impl->inFlight == 0; })) {
            result = Error("context deadline exceeded");
        }
    }
    // Whatever is still open past the deadline is cut off, so its clients are not left waiting.
    forEachSession([](Session& s) { s.closeNow(); });
    impl->ioc.stop();
    impl->ioThread.join();
    impl->handlers.stop();
    // With every request done the idle handler threads end at once; past the deadline a handler
    // may still be waiting on the VMS, and nothing waits for it here (the destructor does).
    if (result.ok()) (void)impl->handlers.waitForThreads(std::chrono::seconds(5));
    return result;
}

}  // namespace vyrn::http
