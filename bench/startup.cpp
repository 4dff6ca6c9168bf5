// Time from fork/exec of vyrn to its port answering a TCP connect, beside the time to fork/exec
// and reap /bin/true (the floor). Prints figures; never passes or fails.
//
//   bench_startup [path-to-vyrn] [runs]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"

using namespace vyrn::test;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds until the port accepts a connection, or a negative value when the server did not
// come up; the server is stopped again either way.
double timeToPort(const Sandbox& sandbox, int port) {
    ProcessOptions options;
    options.env["VYRNUUID"] = "0badc0de-1234-5678-9abc-def0123456";
    auto start = Clock::now();
    Process process(sandbox.executable(), options);
    double elapsed = -1;
    while (process.running() && millisSince(start) < 10'000) {
        if (canConnect(port)) {
            elapsed = millisSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (elapsed < 0) std::fprintf(stderr, "server did not come up:\n%s", process.stdoutText().c_str());
    process.signal(SIGTERM);
    process.waitExit(10s);
    return elapsed;
}

double timeTrue() {
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/true", "true", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return millisSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : VYRN_BINARY;
    int runs = argc > 2 ? std::atoi(argv[2]) : 20;

    Sandbox sandbox(binary);
    int port = freePort();
    sandbox.writeFile("etc/config.json", "{\"Port\": \"" + std::to_string(port) + "\"}");

    double cold = timeToPort(sandbox, port);  // creates the database
    std::vector<double> warm;
    std::vector<double> floor;
    for (int i = 0; i < runs; ++i) {
        double ms = timeToPort(sandbox, port);
        if (ms < 0) return 1;
        warm.push_back(ms);
        floor.push_back(timeTrue());
    }

    std::printf("vyrn: %s\n", binary.c_str());
    std::printf("startup to port answering, cold (new database): %.1f ms\n", cold);
    std::printf("startup to port answering, warm median of %d:   %.1f ms (min %.1f, max %.1f)\n", runs, median(warm),
                *std::min_element(warm.begin(), warm.end()), *std::max_element(warm.begin(), warm.end()));
    std::printf("floor: fork/exec /bin/true and reap, median:     %.2f ms\n", median(floor));
    std::printf("goal: <= 50 ms\n");
    return 0;
}
