// Small socket questions asked before the listener starts.
#pragma once

#include <string_view>

namespace vyrn::platform {

// True when a TCP listener can be opened on the port on all interfaces; the listener is closed
// again at once. A text that is not a port number in range gives false.
bool canListenOnAllInterfaces(std::string_view port);

}  // namespace vyrn::platform
