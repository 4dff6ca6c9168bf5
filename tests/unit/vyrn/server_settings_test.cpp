#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "automation/log_level.hpp"
#include "vyrn/server.hpp"

namespace vyrn {
namespace {

TEST(LogLevelSetting, MapsTheDebugWord) {
    struct Case {
        const char* value;
        platform::LogLevel level;
    };
    const Case cases[] = {{"true", platform::LogLevel::Debug}, {"debug", platform::LogLevel::Debug},
                          {"warn", platform::LogLevel::Warn},  {"error", platform::LogLevel::Error},
                          {"false", platform::LogLevel::Info}, {"", platform::LogLevel::Info},
                          {"TRUE", platform::LogLevel::Info},  {"verbose", platform::LogLevel::Info}};
    for (const auto& c : cases) EXPECT_EQ(automation::levelForDebugSetting(c.value), c.level) << c.value;
}

TEST(PortSetting, OneToFiveDigitsOnly) {
    struct Case {
        const char* port;
        bool wellFormed;
    };
    const Case cases[] = {{"8080", true}, {"1", true},      {"99999", true},  {"", false},    {"123456", false},
                          {"80a", false}, {" 8080", false}, {"8080 ", false}, {"-80", false}, {"+80", false}};
    for (const auto& c : cases) EXPECT_EQ(isWellFormedPort(c.port), c.wellFormed) << c.port;
}

TEST(PortSetting, AvailabilityFollowsWhatIsBound) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::string busy = std::to_string(ntohs(address.sin_port));

    EXPECT_FALSE(isPortAvailable(busy)) << "a port held on the loopback address is not free on all interfaces";
    ::close(fd);
    EXPECT_TRUE(isPortAvailable(busy));
    EXPECT_FALSE(isPortAvailable("99999"));
    EXPECT_FALSE(isPortAvailable("65536"));
}

}  // namespace
}  // namespace vyrn
