#include "service/systemd_notify_socket.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/file_io.hpp"

namespace vyrn::service {

namespace {

constexpr std::size_t kSocketPathBytes = sizeof(sockaddr_un::sun_path);

// A whole text of decimal digits, nothing else; nothing when it is not one or does not fit.
template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<NotifySocketAddress> notifySocketAddress(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '/') {
        // The path and its terminating NUL must fit.
        if (text.size() >= kSocketPathBytes) return std::nullopt;
        return NotifySocketAddress{std::string(text), false};
    }
    if (text.front() == '@') {
        text.remove_prefix(1);
        // The leading NUL takes the place of the '@'.
        if (text.empty() || text.size() + 1 > kSocketPathBytes) return std::nullopt;
        return NotifySocketAddress{std::string(text), true};
    }
    return std::nullopt;
}

std::chrono::microseconds watchdogIntervalFrom(const char* usec, const char* pid, long ownPid) {
    if (usec == nullptr) return std::chrono::microseconds(0);
    auto micros = decimal<std::uint64_t>(usec);
    // Zero and the largest value (systemd's "infinity") ask for no watchdog.
    if (!micros || *micros == 0 || *micros == std::numeric_limits<std::uint64_t>::max() ||
        *micros > static_cast<std::uint64_t>(std::numeric_limits<std::chrono::microseconds::rep>::max())) {
        return std::chrono::microseconds(0);
    }
    if (pid != nullptr) {
        auto forPid = decimal<long>(pid);
        if (!forPid || *forPid <= 0 || *forPid != ownPid) return std::chrono::microseconds(0);
    }
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(*micros));
}

platform::Status sendNotification(const NotifySocketAddress& address, std::string_view message) {
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    // A path leaves room for its NUL at the end, an abstract name for the NUL in front.
    std::size_t nameOffset = address.abstract ? 1 : 0;
    if (address.name.empty() || address.name.size() > kSocketPathBytes - 1) {
        return platform::Error("failed to notify the service manager: socket name out of range");
    }
    std::memcpy(target.sun_path + nameOffset, address.name.data(), address.name.size());
    // A path's length counts its NUL; an abstract name is exactly its bytes.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nameOffset + address.name.size() +
                                         (address.abstract ? 0 : 1));

    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return platform::Error(std::string("failed to notify the service manager: ") + std::strerror(errno));
    ssize_t sent =
        ::sendto(fd.get(), message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target), length);
    if (sent < 0) return platform::Error(std::string("failed to notify the service manager: ") + std::strerror(errno));
    if (static_cast<std::size_t>(sent) != message.size()) {
        return platform::Error("failed to notify the service manager: message cut short");
    }
    return {};
}

}  // namespace vyrn::service
