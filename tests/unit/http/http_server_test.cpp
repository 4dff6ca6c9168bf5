#include "http/http_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "support/process.hpp"

namespace vyrn::http {
namespace {

using namespace std::chrono_literals;

// A server on a free loopback port with the given handler and limits.
struct TestServer {
    explicit TestServer(HttpHandler handler, HttpServerLimits limits = {}) : server(std::move(handler), limits) {
        EXPECT_TRUE(server.listen("127.0.0.1", 0).ok());
        port = server.port();
    }
    HttpServer server;
    int port = 0;
};

TEST(HttpServer, HandsOverTheRawTargetDecodedPathAndPeer) {
    HttpRequest seen;
    TestServer ts([&](HttpResponse& response, const HttpRequest& request) {
        seen = request;
        response.addHeader("Set-Cookie", "a=1");
        response.addHeader("Set-Cookie", "b=2");
        response.body = "<p>hi</p>";
    });
    auto reply = test::httpRequest(ts.port, "POST", "/memory%2Dstats?x=a%20b", "k=v", {{"X-Test", "yes"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<p>hi</p>");
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=utf-8");
    int cookies = 0;
    for (const auto& [name, value] : reply.headers) cookies += name == "Set-Cookie";
    EXPECT_EQ(cookies, 2);

    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/memory%2Dstats?x=a%20b");
    EXPECT_EQ(seen.path, "/memory-stats");
    EXPECT_EQ(seen.rawQuery, "x=a%20b");
    EXPECT_EQ(seen.body, "k=v");
    EXPECT_EQ(seen.header("x-test"), "yes");
    EXPECT_EQ(seen.peerAddress.rfind("127.0.0.1:", 0), 0u);
}

TEST(HttpServer, OversizedRequestsGetAnErrorStatus) {
    HttpServerLimits limits;
    limits.headerBytes = 1024;
    limits.bodyBytes = 2048;
    std::atomic<int> calls{0};
    TestServer ts([&](HttpResponse&, const HttpRequest&) { ++calls; }, limits);

    EXPECT_EQ(test::httpRequest(ts.port, "POST", "/", std::string(2048, 'x')).status, 200);
    EXPECT_EQ(test::httpRequest(ts.port, "POST", "/", std::string(2049, 'x')).status, 413);
    EXPECT_EQ(test::httpRequest(ts.port, "GET", "/", {}, {{"X-Big", std::string(2000, 'h')}}).status, 431);
    EXPECT_EQ(calls, 1);
}

TEST(HttpServer, AThrowingHandlerGivesA500AndTheServerGoesOn) {
    TestServer ts([](HttpResponse&, const HttpRequest& request) {
        if (request.target == "/boom") throw std::runtime_error("boom");
    });
    EXPECT_EQ(test::httpRequest(ts.port, "GET", "/boom").status, 500);
    EXPECT_EQ(test::httpRequest(ts.port, "GET", "/fine").status, 200);
}

TEST(HttpServer, ShutdownLetsRequestsInProgressFinish) {
    std::promise<void> entered;
    TestServer ts([&](HttpResponse& response, const HttpRequest&) {
        entered.set_value();
        std::this_thread::sleep_for(300ms);
        response.body = "done";
    });
    // An idle kept-alive connection must not hold shutdown up.
    int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(ts.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    auto reply = std::async(std::launch::async, [&] { return test::httpRequest(ts.port, "GET", "/slow"); });
    entered.get_future().wait();
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(ts.server.shutdown(5s).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(reply.get().body, "done");
    EXPECT_FALSE(test::canConnect(ts.port)) << "no new connections after shutdown";
    ::close(idle);
}

TEST(HttpServer, ShutdownGivesUpAtTheDeadline) {
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    TestServer ts([&](HttpResponse&, const HttpRequest&) {
        entered.set_value();
        released.wait();
    });
    auto reply = std::async(std::launch::async, [&] { return test::httpRequest(ts.port, "GET", "/stuck"); });
    entered.get_future().wait();
    auto error = ts.server.shutdown(200ms);
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error().text(), "context deadline exceeded");
    release.set_value();
    reply.wait();
}

}  // namespace
}  // namespace vyrn::http
