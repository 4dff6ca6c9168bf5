// Resident memory of an idle vyrn with an empty database, one second after its port answers,
// beside that of an idle /bin/sleep (the floor). Prints figures; never passes or fails.
//
//   bench_idle_rss [path-to-vyrn]
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "figures.hpp"
#include "support/process.hpp"

using namespace vyrn::test;

using vyrn::bench::residentKiB;

namespace {

// A field of /proc/<pid>/smaps_rollup in KiB, or -1.
long rollupKiB(pid_t pid, const std::string& field) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

void print(const char* what, long kib) { std::printf("%-30s %8ld KiB  %6.2f MiB\n", what, kib, kib / 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : VYRN_BINARY;

    Sandbox sandbox(binary);
    int port = freePort();
    sandbox.writeFile("etc/config.json", "{\"Port\": \"" + std::to_string(port) + "\"}");
    ProcessOptions options;
    options.env["VYRNUUID"] = "0badc0de-1234-5678-9abc-def0123456";
    Process server(sandbox.executable(), options);
    if (!waitForPort(port)) {
        std::fprintf(stderr, "server did not come up:\n%s", server.stdoutText().c_str());
        return 1;
    }
    std::this_thread::sleep_for(1s);  // let start-up work settle; this measures the idle state
    long vyrn = residentKiB(server.pid());
    // What the process holds alone (not shared library pages that other processes map too).
    long privateKiB = rollupKiB(server.pid(), "Private_Clean") + rollupKiB(server.pid(), "Private_Dirty");
    long proportional = rollupKiB(server.pid(), "Pss");

    Process sleeper("/bin/sleep", {.args = {"10"}, .env = {}, .logDir = sandbox.dir()});
    std::this_thread::sleep_for(100ms);
    long floor = residentKiB(sleeper.pid());

    std::printf("vyrn: %s\n", binary.c_str());
    print("idle vyrn, empty database:", vyrn);
    print("  of which private (USS):", privateKiB);
    print("  proportional (PSS):", proportional);
    print("floor: idle /bin/sleep:", floor);
    std::printf("goal: <= 8 MiB\n");

    server.signal(SIGTERM);
    server.waitExit(10s);
    return vyrn < 0 ? 1 : 0;
}
