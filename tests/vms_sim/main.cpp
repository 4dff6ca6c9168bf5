// vms-sim: a simulated Nx Witness server on 127.0.0.1 until SIGINT or SIGTERM.
//   vms-sim [--version 6.2.0] [--port 7001] [--control-port N] [--seed demo] [--cameras N]
//           [--admin-password P] [--delete-no-content]
// --seed demo gives a site with rules, four servers and a few dozen cameras; --cameras N adds N
// synthetic cameras (for benchmarks with long lists).
// Prints key=value lines on standard output once it listens (port, control-port, server-id,
// server-id-hex, version, admin-user, admin-password, then "ready"); logs go to standard error.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace {

using vyrn::vms_sim::SimOptions;

constexpr const char* kUsage =
    "usage: vms-sim [--version V] [--port N] [--control-port N] [--seed demo] [--cameras N]\n"
    "               [--admin-password P] [--delete-no-content]\n";

// Far more than any site the program is tested against; the thumbnails stay quick to serve.
constexpr int kMaxCameras = 100000;

std::optional<int> parseCount(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxCameras) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Takes "--name value" and "--name=value"; nothing on a bad command line (after saying why).
std::optional<SimOptions> parseArgs(int argc, char** argv) {
    SimOptions options;
    options.controlPort = 0;  // the executable always offers its control API
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        auto next = [&]() -> std::optional<std::string> {
            if (hasValue) return value;
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--delete-no-content") {
            options.modernDeleteNoContent = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::cerr << kUsage;
            return std::nullopt;
        }
        auto given = next();
        if (!given) {
            std::cerr << "vms-sim: " << arg << " needs a value\n" << kUsage;
            return std::nullopt;
        }
        if (arg == "--version") {
            options.version = *given;
        } else if (arg == "--port" || arg == "--control-port") {
            auto port = parsePort(*given);
            if (!port) {
                std::cerr << "vms-sim: bad port for " << arg << ": " << *given << "\n";
                return std::nullopt;
            }
            (arg == "--port" ? options.port : *options.controlPort) = *port;
        } else if (arg == "--seed") {
            if (*given != "demo") {
                std::cerr << "vms-sim: the only seed is \"demo\"\n";
                return std::nullopt;
            }
            options.seedDemo = true;
        } else if (arg == "--cameras") {
            auto count = parseCount(*given);
            if (!count) {
                std::cerr << "vms-sim: --cameras needs a number from 0 to " << kMaxCameras << ": " << *given << "\n";
                return std::nullopt;
            }
            options.cameras = *count;
        } else if (arg == "--admin-password") {
            options.adminPassword = *given;
        } else {
            std::cerr << "vms-sim: unknown option " << arg << "\n" << kUsage;
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parseArgs(argc, argv);
    if (!options) return 2;

    // Log lines go to standard error so standard output stays easy to parse.
    vyrn::platform::setLogSink([](std::string_view line) {
        std::string text(line);
        if (text.empty() || text.back() != '\n') text.push_back('\n');
        (void)!::write(STDERR_FILENO, text.data(), text.size());
    });

    // Blocked before any thread starts, so every thread inherits the mask and sigwait gets them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vyrn::vms_sim::VmsSimulator sim(*options);
    if (auto failed = sim.start(); !failed.ok()) {
        std::cerr << "vms-sim: " << failed.error().text() << "\n";
        return 1;
    }
    std::cout << "port=" << sim.port() << "\n"
              << "control-port=" << sim.controlPort() << "\n"
              << "server-id=" << sim.serverId() << "\n"
              << "server-id-hex=" << sim.serverIdHex() << "\n"
              << "version=" << sim.fullVersion() << "\n"
              << "admin-user=" << sim.adminName() << "\n"
              << "admin-password=" << sim.adminPassword() << "\n"
              << "ready" << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    sim.stop();
    return 0;
}
