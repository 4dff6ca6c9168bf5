// Small socket questions asked before the listener starts.
#pragma once

#include <cstdint>
#include <string_view>

namespace vyrn::platform {

// True when a TCP listener can be opened on the port on all interfaces; the listener is closed
// again at once. A text that is not a port number in range gives false.
bool canListenOnAllInterfaces(std::string_view port);

// Sets the options a listening socket takes before it is bound, on the platform's native socket
// handle: on POSIX systems the address may be reused while old connections linger in TIME_WAIT;
// on Windows, where reuse would let a second program bind the same port, the port is exclusive.
// False when the option could not be set.
bool prepareListenerSocket(std::uintptr_t nativeSocket);

}  // namespace vyrn::platform
