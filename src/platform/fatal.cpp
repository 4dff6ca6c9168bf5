#include "platform/fatal.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/time_text.hpp"

namespace vyrn::platform {

void writeToStandardError(std::string_view text) {
    std::string line = formatTime(std::chrono::system_clock::now(), "%Y/%m/%d %H:%M:%S ", false);
    line.append(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void fatal(std::string_view text) {
    writeToStandardError(text);
    exitProcess(1);
}

void exitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructors of statics and no atexit handlers: other threads may still be using them.
    std::_Exit(status);
}

}  // namespace vyrn::platform
