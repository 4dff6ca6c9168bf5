/*
 * Tests a port by actually binding and listening on it, with the option setter that is also
 * exposed for other sockets.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>

#include "platform/file_io.hpp"
#include "platform/net.hpp"

namespace vyrn::platform {

bool canListenOnAllInterfaces(std::string_view port) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be consumed: "80x" stops early, "" and "-1" do not parse, and 65536
    // would wrap to 0 in the 16-bit cast below.
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return false;

    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return false;
    // As the real listener does, so a port whose old connections linger in TIME_WAIT counts as free.
    (void)prepareListenerSocket(static_cast<std::uintptr_t>(fd.get()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(value));
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    // On Linux, SO_REUSEADDR can let two non-listening sockets bind one port, so this may fail
    // even after bind succeeds.
    return ::listen(fd.get(), 1) == 0;
}

bool prepareListenerSocket(std::uintptr_t nativeSocket) {
    int on = 1;
    return ::setsockopt(static_cast<int>(nativeSocket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

}  // namespace vyrn::platform
