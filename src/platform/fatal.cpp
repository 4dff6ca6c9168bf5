#include "platform/fatal.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/time_text.hpp"

namespace vyrn::platform {

void fatal(std::string_view text) {
    std::string line = formatTime(std::chrono::system_clock::now(), "%Y/%m/%d %H:%M:%S ", false);
    line.append(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    std::fflush(stdout);
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    exitProcess(1);
}

void exitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

}  // namespace vyrn::platform
