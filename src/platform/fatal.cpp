#include "platform/fatal.hpp"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace vyrn::platform {

void fatal(std::string_view text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    std::string line(stamp, n);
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
