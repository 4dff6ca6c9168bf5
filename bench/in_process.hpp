// What the in-process benchmarks share: a scratch program directory with its database, the
// simulator as the VMS with the service account stored, and the median of a run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/key_seed.hpp"
#include "db/program_database.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "nx/local_server.hpp"
#include "nx/vms_client.hpp"
#include "platform/memory_stats.hpp"
#include "platform/paths.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "vms_sim/vms_simulator.hpp"
#include "vyrn/application.hpp"

namespace vyrn::bench {

inline double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The program's directory in a temp dir, its database open with the schema and the application
// object on it; the simulator started and the program's settings pointing at it. Ends the process
// when either fails.
struct InProcessProgram {
    explicit InProcessProgram(vms_sim::SimOptions options = {}) : sim(std::move(options)) {
        platform::setMemoryBudget();  // the program's allocator settings, as main sets them
        platform::setProgramPathsForTesting(dir.path());
        std::filesystem::create_directories(dir.path() / "var" / "backup");
        db::setKeySeedForTesting("0badc0de-1234-5678-9abc-def0123456");
        auto opened = db::openDatabaseAt(platform::programPaths().dbFile.string());
        if (!opened) std::exit(1);
        database_ = std::move(*opened);
        db::createSchema(database());
        if (!sim.start().ok()) std::exit(1);
        db::createSetting(database(), "NxPort", std::to_string(sim.port()));
        db::createSetting(database(), "Username", sim.adminName());
        db::createSetting(database(), "Password", sim.adminPassword());
        app = std::make_unique<Application>(database());
    }

    // Learns the VMS's identity as start-up does; a client of the settings as they are then.
    nx::VmsClient connect() {
        nx::VmsClient first = nx::VmsClient::fromSettings(database());
        nx::refreshLocalServerInfo(first);
        return nx::VmsClient::fromSettings(database());
    }

    db::Database& database() { return *database_; }

    testing::TempDir dir;
    std::unique_ptr<db::Database> database_;
    vms_sim::VmsSimulator sim;
    std::unique_ptr<Application> app;
};

// Logs in through the login form as the VMS administrator: the Cookie header to send. Ends the
// process when the login fails.
inline std::string loginCookie(int port, const vms_sim::VmsSimulator& sim) {
    auto login = test::httpRequest(port, "POST", "/login.html",
                                   "username=" + sim.adminName() + "&password=" + sim.adminPassword(),
                                   {{"Content-Type", "application/x-www-form-urlencoded"}});
    std::string setCookie = login.header("Set-Cookie");
    std::string cookie = setCookie.substr(0, setCookie.find(';'));
    if (cookie.size() <= std::string("vyrn-runtime-guid=").size()) {
        std::fprintf(stderr, "login failed\n");
        std::exit(1);
    }
    return cookie;
}

// Milliseconds one GET over loopback takes; ends the process on anything but a 200 with a body.
// `bodyBytes`, when given, receives the body's size.
inline double timedGetMs(int port, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         std::size_t* bodyBytes = nullptr) {
    auto started = std::chrono::steady_clock::now();
    auto reply = test::httpRequest(port, "GET", target, {}, headers);
    if (reply.status != 200 || reply.body.empty()) {
        std::fprintf(stderr, "%s answered %d\n", target.c_str(), reply.status);
        std::exit(1);
    }
    if (bodyBytes) *bodyBytes = reply.body.size();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace vyrn::bench
