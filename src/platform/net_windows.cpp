// The port check on Windows: Winsock, with the listener's exclusive binding.
#include <winsock2.h>
// winsock2.h first: ws2tcpip.h needs it.
#include <ws2tcpip.h>

#include <charconv>
#include <cstdint>

#include "platform/net.hpp"

namespace vyrn::platform {

namespace {

// Winsock is started once for the process and left running: the HTTP server and client use it too.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class Socket {
public:
    explicit Socket(SOCKET s) : socket_(s) {}
    ~Socket() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_SOCKET; }

private:
    SOCKET socket_;
};

}  // namespace

bool canListenOnAllInterfaces(std::string_view port) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return false;
    if (!winsockStarted()) return false;

    Socket socket(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
    if (!socket.valid()) return false;
    // As the real listener does: exclusive, so a port another program listens on is never shared.
    (void)prepareListenerSocket(static_cast<std::uintptr_t>(socket.get()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(value));
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    return ::listen(socket.get(), 1) == 0;
}

bool prepareListenerSocket(std::uintptr_t nativeSocket) {
    BOOL on = TRUE;
    return ::setsockopt(static_cast<SOCKET>(nativeSocket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace vyrn::platform
