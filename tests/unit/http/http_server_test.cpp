#include "http/http_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "http/accept_backoff.hpp"
#include "support/log_capture.hpp"
#include "support/process.hpp"

namespace vyrn::http {
namespace {

using namespace std::chrono_literals;

// A server on a free loopback port with the given handler and limits.
struct TestServer {
    explicit TestServer(HttpHandler handler, HttpServerLimits limits = {}, AnswersAtOnce atOnce = {},
                        AfterBurst afterBurst = {})
        : server(std::move(handler), limits, std::move(atOnce), std::move(afterBurst)) {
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

TEST(AcceptBackoff, DoublesFromFiveMillisecondsToOneSecondAndResets) {
    AcceptBackoff backoff;
    std::vector<long long> waits;
    for (int i = 0; i < 10; ++i) waits.push_back(backoff.failed().count());
    EXPECT_EQ(waits, (std::vector<long long>{5, 10, 20, 40, 80, 160, 320, 640, 1000, 1000}));
    backoff.succeeded();
    EXPECT_EQ(backoff.failed().count(), 5);
}

// Out of file descriptors, every accept fails at once; the server must wait between attempts
// rather than spin, and serve again as soon as descriptors are free.
TEST(HttpServer, AcceptFailuresBackOffAndServingResumes) {
#ifdef VYRN_TESTS_UNDER_UBSAN
    // UBSan's type checks open a pipe to probe memory; with no descriptor left they report
    // every object as invalid. The ThreadSanitizer build runs this test.
    GTEST_SKIP() << "needs a build without UndefinedBehaviorSanitizer";
#endif
    TestServer ts([](HttpResponse& response, const HttpRequest&) { response.body = "served"; });
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    timeval timeout{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit low = original;
    low.rlim_cur = std::min<rlim_t>(original.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(client)) >= 0;) fillers.push_back(fd);

    testing::LogCapture log(platform::LogLevel::Error);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(ts.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::this_thread::sleep_for(400ms);
    std::size_t failures = log.lines().size();

    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_GE(failures, 1u);
    EXPECT_LE(failures, 10u) << "5, 10, 20, ... ms apart, not thousands of tries";

    const std::string request = "GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(client);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("served"), std::string::npos);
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

// Handlers that wait at a gate until it opens; every wait is bounded.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void passThrough() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, 20s, [&] { return open_; });
    }
    bool waitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return waiting_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Sends `count` requests for the target, each from a thread of its own.
std::vector<std::future<test::HttpResponse>> sendAtOnce(int port, int count, const std::string& target) {
    std::vector<std::future<test::HttpResponse>> replies;
    for (int i = 0; i < count; ++i) {
        replies.push_back(std::async(std::launch::async,
                                     [port, target] { return test::httpRequest(port, "GET", target, {}, {}, 20s); }));
    }
    return replies;
}

// More requests wait on something slow than any fixed pool had threads: each has a thread of its
// own, so another request is answered at once.
TEST(HttpServer, ARequestNeverWaitsBehindHandlersThatBlock) {
    Gate gate;
    TestServer ts([&](HttpResponse& response, const HttpRequest& request) {
        if (request.target == "/slow") gate.passThrough();
        response.body = request.target;
    });
    auto slow = sendAtOnce(ts.port, 20, "/slow");
    ASSERT_TRUE(gate.waitForWaiting(20));
    EXPECT_EQ(ts.server.busyHandlerThreads(), 20u);
    auto quick = test::httpRequest(ts.port, "GET", "/css/vyrn.css", {}, {}, 5s);
    EXPECT_EQ(quick.status, 200) << quick.error;
    EXPECT_EQ(quick.body, "/css/vyrn.css");
    gate.open();
    for (auto& reply : slow) EXPECT_EQ(reply.get().body, "/slow");
}

// Past the cap a request is refused at once with 503 and Retry-After, and served again once a
// thread is free; the requests the handler answers at once are served even at the cap.
TEST(HttpServer, PastTheCapRequestsGet503WithRetryAfterExceptThoseAnsweredAtOnce) {
    HttpServerLimits limits;
    limits.maxHandlerThreads = 3;
    limits.retryAfter = std::chrono::seconds(7);
    Gate gate;
    TestServer ts(
        [&](HttpResponse& response, const HttpRequest& request) {
            if (request.target == "/slow") gate.passThrough();
            response.body = "served " + request.target;
        },
        limits, [&](const HttpRequest& request) { return request.path == "/at-once"; });
    auto slow = sendAtOnce(ts.port, 3, "/slow");
    ASSERT_TRUE(gate.waitForWaiting(3));

    testing::LogCapture log(platform::LogLevel::Warn);
    auto refused = test::httpRequest(ts.port, "GET", "/other", {}, {}, 5s);
    EXPECT_EQ(refused.status, 503) << refused.error;
    EXPECT_EQ(refused.header("Retry-After"), "7");
    EXPECT_EQ(refused.body, "Service Unavailable: too many requests under way");
    EXPECT_EQ(test::httpRequest(ts.port, "GET", "/other", {}, {}, 5s).status, 503);
    EXPECT_EQ(log.lines().size(), 1u) << "one warning for the run of refusals, not one per request";

    auto atOnce = test::httpRequest(ts.port, "GET", "/at-once", {}, {}, 5s);
    EXPECT_EQ(atOnce.status, 200) << atOnce.error;
    EXPECT_EQ(atOnce.body, "served /at-once");

    gate.open();
    for (auto& reply : slow) EXPECT_EQ(reply.get().status, 200);
    auto later = test::httpRequest(ts.port, "GET", "/other", {}, {}, 5s);
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(later.body, "served /other");
}

// What a burst of requests left is given back once, after its last handler thread has ended, not
// while any still runs.
TEST(HttpServer, AfterABurstItsLeftoversGoOnceTheLastHandlerThreadHasEnded) {
    HttpServerLimits limits;
    limits.handlerIdleTimeout = 50ms;
    limits.releaseDelay = 10ms;
    Gate gate;
    std::atomic<int> released = 0;
    std::atomic<std::size_t> threadsAtRelease = 99;
    HttpServer* server = nullptr;
    TestServer ts(
        [&](HttpResponse& response, const HttpRequest&) {
            gate.passThrough();
            response.body = "done";
        },
        limits, {},
        [&] {
            threadsAtRelease = server->handlerThreads();
            ++released;
        });
    server = &ts.server;
    auto burst = sendAtOnce(ts.port, 3, "/slow");
    ASSERT_TRUE(gate.waitForWaiting(3));
    std::this_thread::sleep_for(100ms);  // well past the delay: the threads are busy, not idle
    EXPECT_EQ(released, 0) << "not while requests are under way";
    gate.open();
    for (auto& reply : burst) EXPECT_EQ(reply.get().body, "done");
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (released == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(threadsAtRelease, 0u);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(released, 1) << "once for the burst";
}

TEST(HttpServer, ShutdownWaitsForEveryRequestInProgress) {
    Gate gate;
    TestServer ts([&](HttpResponse& response, const HttpRequest&) {
        gate.passThrough();
        response.body = "done";
    });
    auto replies = sendAtOnce(ts.port, 12, "/slow");
    ASSERT_TRUE(gate.waitForWaiting(12));
    auto stopped = std::async(std::launch::async, [&] { return ts.server.shutdown(20s); });
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout) << "twelve requests are still under way";
    gate.open();
    EXPECT_TRUE(stopped.get().ok());
    for (auto& reply : replies) EXPECT_EQ(reply.get().body, "done");
    EXPECT_EQ(ts.server.handlerThreads(), 0u) << "the threads ended with the shutdown";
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
