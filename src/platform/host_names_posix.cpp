// The computer's name on POSIX systems: gethostname.
#include <unistd.h>

#include <array>

#include "platform/host_names.hpp"

namespace vyrn::platform {

std::vector<std::string> machineHostNames() {
    // 255 bytes is the longest name POSIX allows; one more keeps the terminator when the name was
    // cut to fit.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return {};
    return {std::string(name.data())};
}

}  // namespace vyrn::platform
