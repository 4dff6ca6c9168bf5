/*
 * Takes the running program's path from the /proc/self/exe link, or falls back to
 * executableFileName() in the current directory.
 */
#include "platform/paths.hpp"

namespace vyrn::platform {

std::filesystem::path currentExecutablePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::current_path() / executableFileName();
    return exe;
}

std::filesystem::path executableFileName() { return "vyrn"; }

}  // namespace vyrn::platform
