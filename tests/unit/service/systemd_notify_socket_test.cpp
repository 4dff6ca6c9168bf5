// systemd's notification protocol: the socket NOTIFY_SOCKET names, the watchdog interval of
// WATCHDOG_USEC and WATCHDOG_PID, and datagrams received on a path socket and an abstract one as
// systemd would receive them.
#include "service/systemd_notify_socket.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/crypto.hpp"
#include "platform/file_io.hpp"
#include "service/systemd_notifier.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::service {
namespace {

using namespace std::chrono_literals;

// A text of `size` bytes beginning with `first`.
std::string named(char first, std::size_t size) {
    // The other bytes are all 'n', so the name expected for the longest abstract case can be
    // written as room - 1 copies of 'n'. The size must be at least 1, because the first byte is
    // overwritten next.
    std::string text(size, 'n');
    text[0] = first;
    return text;
}

TEST(NotifySocketAddress, PathsAndAbstractNames) {
    // Both kinds of name may use 107 of the 108 bytes, for different reasons. A path of 107 bytes
    // needs one more for its closing NUL. In an abstract text of 108 bytes the '@' gives its place
    // to the leading NUL, which leaves 107 for the name. One byte more is refused in either case.
    constexpr std::size_t room = sizeof(sockaddr_un::sun_path);  // 108 on Linux
    struct Case {
        std::string text;
        bool valid;
        std::string name;
        bool abstract;
    } cases[] = {
        {"/run/systemd/notify", true, "/run/systemd/notify", false},
        {"@/org/freedesktop/systemd1/notify/42", true, "/org/freedesktop/systemd1/notify/42", true},
        {"@x", true, "x", true},
        {named('/', room - 1), true, named('/', room - 1), false},   // and the NUL after it
        {named('@', room), true, std::string(room - 1, 'n'), true},  // the NUL before it
        {"", false, "", false},
        {"@", false, "", false},
        {"run/systemd/notify", false, "", false},  // relative: systemd never gives one
        {"vsock:2:1234", false, "", false},
        {named('/', room), false, "", false},  // no room for the NUL
        {named('@', room + 1), false, "", false},
    };
    for (const auto& c : cases) {
        auto address = notifySocketAddress(c.text);
        ASSERT_EQ(address.has_value(), c.valid) << c.text;
        // A refused text has no address to look into, so the fields are compared just for the
        // accepted ones.
        if (!address) continue;
        EXPECT_EQ(address->name, c.name) << c.text;
        EXPECT_EQ(address->abstract, c.abstract) << c.text;
    }
}

// The two texts and the process id are passed in as arguments, so these cases touch no environment
// variable. A null pointer stands for an unset variable, and an expected 0us means that no
// watchdog is wanted.
TEST(WatchdogInterval, FromTheEnvironmentTexts) {
    constexpr long self = 4242;
    struct Case {
        const char* usec;
        const char* pid;
        std::chrono::microseconds expected;
    } cases[] = {
        {nullptr, nullptr, 0us},
        {"20000000", nullptr, 20s},
        {"20000000", "4242", 20s},
        {"1", "4242", 1us},
        {"20000000", "4243", 0us},  // for the service that started this process
        {"20000000", "", 0us},
        {"20000000", "42x", 0us},
        {"20000000", "-4242", 0us},
        {"0", nullptr, 0us},
        {"18446744073709551615", nullptr, 0us},  // systemd's infinity
        {"", nullptr, 0us},
        {"20s", nullptr, 0us},
        {" 20000000", nullptr, 0us},
        {"-20000000", nullptr, 0us},
        {"99999999999999999999", nullptr, 0us},
    };
    for (const auto& c : cases) {
        // The texts may be null, and a null pointer must not be streamed as a C string, so the
        // failure message puts "(unset)" in its place.
        EXPECT_EQ(watchdogIntervalFrom(c.usec, c.pid, self), c.expected)
            << (c.usec ? c.usec : "(unset)") << " / " << (c.pid ? c.pid : "(unset)");
    }
}

// A bound datagram socket standing in for systemd's.
class Listener {
public:
    // For an abstract address the name starts one byte in, and the zeroed structure supplies the
    // NUL before it. The name must fit into sun_path after that offset.
    explicit Listener(const NotifySocketAddress& address) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un bound{};
        bound.sun_family = AF_UNIX;
        std::size_t offset = address.abstract ? 1 : 0;
        std::memcpy(bound.sun_path + offset, address.name.data(), address.name.size());
        // The exact length matters for an abstract name, since trailing zeros within the length
        // would count as part of it. With a 2-byte family field and a 33-byte name it is 2 + 1 +
        // 33 = 36.
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.name.size());
        // A socket that could not be opened is not bound at all. Either failure shows through
        // bound(), which the tests assert before they send.
        bound_ = fd_.valid() && ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&bound), length) == 0;
    }
    bool bound() const { return bound_; }

    // The next datagram, or "(none)" when none comes within a second.
    std::string receive() {
        pollfd ready{fd_.get(), POLLIN, 0};
        // Both a timeout (0) and a poll error (-1) end here, so a missing message fails a
        // comparison instead of blocking the test.
        if (::poll(&ready, 1, 1000) != 1) return "(none)";
        char buffer[512];
        // One recv takes exactly one datagram, so two messages never run together. Anything beyond
        // 512 bytes would be cut off; the messages sent here are far shorter.
        ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
        return n < 0 ? "(none)" : std::string(buffer, static_cast<std::size_t>(n));
    }

private:
    platform::UniqueFd fd_;
    bool bound_ = false;
};

TEST(SendNotification, ReachesAPathSocketAndAnAbstractOne) {
    testing::TempDir temp;
    // Abstract names have no directory to keep them apart, so a random part stops test runs at the
    // same time from binding the same one.
    auto random = platform::randomBytes(8);
    ASSERT_TRUE(random);
    const NotifySocketAddress addresses[] = {
        {(temp.path() / "notify").string(), false},
        {"vyrn-test-notify-" + platform::hexEncode(*random), true},
    };
    for (const auto& address : addresses) {
        // The listener is bound before anything is sent, because a datagram to an address without
        // a receiver fails.
        Listener systemd(address);
        ASSERT_TRUE(systemd.bound()) << address.name;
        auto sent = sendNotification(address, "READY=1\nSTATUS=Serving on http://127.0.0.1:8080");
        ASSERT_TRUE(sent.ok()) << address.name << ": " << sent.error().text();
        EXPECT_EQ(systemd.receive(), "READY=1\nSTATUS=Serving on http://127.0.0.1:8080") << address.name;
        ASSERT_TRUE(sendNotification(address, "WATCHDOG=1").ok()) << address.name;
        EXPECT_EQ(systemd.receive(), "WATCHDOG=1") << address.name;
    }
}

TEST(SendNotification, WithoutASocketThereSaysWhy) {
    testing::TempDir temp;
    auto sent = sendNotification({(temp.path() / "absent").string(), false}, "READY=1");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().text(), std::string("failed to notify the service manager: ") + std::strerror(ENOENT));
}

// The program's sender and watchdog read the variables systemd sets, for every message.
TEST(SystemdEnvironment, TheSenderAndTheWatchdogReadWhatSystemdSet) {
    auto random = platform::randomBytes(8);
    ASSERT_TRUE(random);
    const std::string name = "vyrn-test-notify-" + platform::hexEncode(*random);
    // The listener takes the bare name and the abstract flag, while NOTIFY_SOCKET below spells the
    // same address with a leading '@'.
    Listener systemd({name, true});
    ASSERT_TRUE(systemd.bound());
    // The sender is made before the variable is changed below. The differing results show that it
    // reads NOTIFY_SOCKET at each call and not once here.
    NotifySender send = systemdNotifySender();

    ::unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(send("READY=1"));
    ::setenv("NOTIFY_SOCKET", ("@" + name).c_str(), 1);
    EXPECT_TRUE(send("STOPPING=1"));
    EXPECT_EQ(systemd.receive(), "STOPPING=1");
    ::setenv("NOTIFY_SOCKET", "@vyrn-test-nobody-listens", 1);
    // The address is well formed but has no receiver, so the failure comes from the sending.
    EXPECT_FALSE(send("READY=1"));
    ::unsetenv("NOTIFY_SOCKET");

    ::setenv("WATCHDOG_USEC", "30000000", 1);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid()).c_str(), 1);
    EXPECT_EQ(systemdWatchdogInterval(), 30s);
    ::setenv("WATCHDOG_PID", std::to_string(::getpid() + 1).c_str(), 1);
    // The interval is still set, but it is addressed to another process id and so gives none for
    // this one.
    EXPECT_EQ(systemdWatchdogInterval(), 0us);
    ::unsetenv("WATCHDOG_USEC");
    ::unsetenv("WATCHDOG_PID");
    EXPECT_EQ(systemdWatchdogInterval(), 0us);
}

}  // namespace
}  // namespace vyrn::service
