// The real binary started the way systemd starts the installed service: no arguments and
// NOTIFY_SOCKET naming a datagram socket, which this test listens on in systemd's place.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/process.hpp"

namespace vyrn::test {
namespace {

// A bound AF_UNIX datagram socket in a sandbox, as systemd's notification socket.
class NotifySocket {
public:
    explicit NotifySocket(std::string path) : path_(std::move(path)) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }

    // The next datagram, or nothing when none arrives in time.
    std::optional<std::string> receive(Millis timeout) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    }

    // Datagrams until one starts with `prefix`, which it returns; nothing when none comes in time.
    std::optional<std::string> receiveStartingWith(std::string_view prefix, Millis timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto message = receive(left);
            if (!message) return std::nullopt;
            received_ += *message + "\n--\n";
            if (message->starts_with(prefix)) return message;
        }
    }

    // Everything received so far, for failure messages.
    const std::string& received() const { return received_; }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::string received_;
};

ProcessOptions asTheService(const Sandbox& sandbox, const NotifySocket& socket) {
    ProcessOptions options;
    options.env["VYRNUUID"] = "0badc0de-1234-5678-9abc-def0123456";
    options.env["NOTIFY_SOCKET"] = socket.path();
    options.env["INVOCATION_ID"] = "5e2ef6a0a0c94d3c9f6e0d1c2b3a4f50";
    options.logDir = sandbox.dir();
    return options;
}

TEST(ServiceRuntime, ReadyOnceThePortAnswersStoppingOnSigtermThenAGracefulEnd) {
    Sandbox sandbox(VYRN_BINARY);
    int port = freePort();
    sandbox.writeFile("etc/config.json", "{\"Port\": \"" + std::to_string(port) + "\"}");
    NotifySocket socket((sandbox.dir() / "notify").string());
    ASSERT_TRUE(socket.bound());

    Process process(sandbox.executable(), asTheService(sandbox, socket));
    auto ready = socket.receiveStartingWith("READY=1", 30s);
    ASSERT_TRUE(ready) << socket.received() << process.stdoutText() << process.stderrText();
    EXPECT_TRUE(canConnect(port)) << "READY=1 came before the port answered";
    EXPECT_EQ(*ready, "READY=1\nSTATUS=Serving on http://127.0.0.1:" + std::to_string(port));
    EXPECT_NE(socket.received().find("STATUS=Starting"), std::string::npos) << socket.received();

    process.signal(SIGTERM);
    auto stopping = socket.receiveStartingWith("STOPPING=1", 10s);
    ASSERT_TRUE(stopping) << socket.received() << process.stdoutText();
    EXPECT_EQ(process.waitExit(40s), 0) << process.stdoutText();
    const std::string log = process.stdoutText();
    auto stoppingAt = log.find("msg=\"Service stopping...\"");
    auto completedAt = log.find("msg=\"Graceful shutdown completed\"");
    auto stoppedAt = log.find("msg=\"Service stopped gracefully\"");
    ASSERT_NE(stoppingAt, std::string::npos) << log;
    ASSERT_NE(completedAt, std::string::npos) << log;
    ASSERT_NE(stoppedAt, std::string::npos) << log;
    EXPECT_LT(stoppingAt, completedAt);
    EXPECT_LT(completedAt, stoppedAt);
}

TEST(ServiceRuntime, AMalformedPortEndsTheServiceBeforeItIsReady) {
    Sandbox sandbox(VYRN_BINARY);
    sandbox.writeFile("etc/config.json", "{\"Port\": \"80a\"}");
    NotifySocket socket((sandbox.dir() / "notify").string());
    ASSERT_TRUE(socket.bound());

    Process process(sandbox.executable(), asTheService(sandbox, socket));
    EXPECT_EQ(process.waitExit(30s), 1) << process.stdoutText();
    EXPECT_NE(process.stdoutText().find("Something's really wrong with the port number in config.json."),
              std::string::npos)
        << process.stdoutText();
    EXPECT_FALSE(socket.receiveStartingWith("READY=1", 200ms)) << socket.received();
}

// A command typed in a shell that a service manager started still acts on its options.
TEST(ServiceRuntime, OptionsAreActedOnUnderAServiceManagerToo) {
    Sandbox sandbox(VYRN_BINARY);
    NotifySocket socket((sandbox.dir() / "notify").string());
    ProcessOptions options = asTheService(sandbox, socket);
    options.args = {"--version"};
    Process process(sandbox.executable(), options);
    EXPECT_EQ(process.waitExit(20s), 0) << process.stdoutText();
    EXPECT_NE(process.stdoutText().find("msg=Version"), std::string::npos) << process.stdoutText();
}

}  // namespace
}  // namespace vyrn::test
