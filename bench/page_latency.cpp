// Median latency of an authenticated GET of the start page beside a static file (/css/vyrn.css),
// over loopback HTTP to the real handler, with the simulator as the VMS. Also counts the VMS
// requests the page costs once its token is confirmed.
//
//   bench_page_latency [requests]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "db/db_handle.hpp"
#include "db/key_seed.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "handlers/request_handler.hpp"
#include "nx/local_server.hpp"
#include "platform/http_server.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "vms_sim/vms_simulator.hpp"

using namespace vyrn;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::stoi(argv[1]) : 200;
    platform::setLoggerLevel(platform::LogLevel::Error);

    testing::TempDir dir;
    platform::setProgramPathsForTesting(dir.path());
    std::filesystem::create_directories(dir.path() / "var" / "backup");
    db::setKeySeedForTesting("0badc0de-1234-5678-9abc-def0123456");
    if (db::openDatabaseAt(platform::programPaths().dbFile.string())) return 1;
    db::dbExec("PRAGMA journal_mode=WAL;");
    for (auto statement : db::kSchemaStatements) db::dbExec(statement);

    vms_sim::VmsSimulator sim;
    if (sim.start()) return 1;
    db::createSetting("NxPort", std::to_string(sim.port()));
    db::createSetting("Username", sim.adminName());
    db::createSetting("Password", sim.adminPassword());
    nx::refreshLocalServerInfo();

    platform::HttpServer server(handlers::requestHandler);
    if (server.listen("127.0.0.1", 0)) return 1;
    int port = server.port();

    auto login = test::httpRequest(port, "POST", "/login.html",
                                   "username=" + sim.adminName() + "&password=" + sim.adminPassword(),
                                   {{"Content-Type", "application/x-www-form-urlencoded"}});
    std::string setCookie = login.header("Set-Cookie");
    std::string cookie = setCookie.substr(0, setCookie.find(';'));
    if (cookie.size() <= std::string("vyrn-runtime-guid=").size()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> headers = {{"Cookie", cookie}};

    auto timeOne = [&](const char* target) {
        auto started = Clock::now();
        auto reply = test::httpRequest(port, "GET", target, {}, headers);
        if (reply.status != 200 || reply.body.empty()) {
            std::fprintf(stderr, "%s answered %d\n", target, reply.status);
            std::exit(1);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };

    timeOne("/index.html");  // confirms the token with the VMS
    sim.clearRequests();
    std::vector<double> page, file;
    for (int i = 0; i < count; ++i) {
        page.push_back(timeOne("/index.html"));
        file.push_back(timeOne("/css/vyrn.css"));
    }
    std::size_t vmsRequests = sim.requests().size();
    double p = medianMs(page), f = medianMs(file);
    std::printf("%d authenticated GETs each, token confirmed before the run (cache window 60 s)\n", count);
    std::printf("start page /index.html: median %.3f ms\n", p);
    std::printf("static /css/vyrn.css:   median %.3f ms\n", f);
    std::printf("ratio: %.2f   goal: <= 3\n", p / f);
    std::printf("VMS requests during the run: %zu   goal: 0 while the confirmation lasts\n", vmsRequests);
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
