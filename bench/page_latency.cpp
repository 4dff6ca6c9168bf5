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

#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "in_process.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"
#include "support/process.hpp"

using namespace vyrn;

int main(int argc, char** argv) {
    int count = argc > 1 ? std::stoi(argv[1]) : 200;
    platform::setLoggerLevel(platform::LogLevel::Error);

    bench::InProcessProgram program;
    auto& sim = program.sim;
    (void)program.connect();

    http::HttpServer server(program.app->requestHandler());
    if (!server.listen("127.0.0.1", 0).ok()) return 1;
    int port = server.port();

    std::string cookie = bench::loginCookie(port, sim);
    std::vector<std::pair<std::string, std::string>> headers = {{"Cookie", cookie}};

    auto timeOne = [&](const char* target) { return bench::timedGetMs(port, target, headers); };

    timeOne("/index.html");  // confirms the token with the VMS
    sim.clearRequests();
    std::vector<double> page, file;
    for (int i = 0; i < count; ++i) {
        page.push_back(timeOne("/index.html"));
        file.push_back(timeOne("/css/vyrn.css"));
    }
    std::size_t vmsRequests = sim.requests().size();
    double p = bench::medianMs(page), f = bench::medianMs(file);
    std::printf("%d authenticated GETs each, token confirmed before the run (cache window 60 s)\n", count);
    std::printf("start page /index.html: median %.3f ms\n", p);
    std::printf("static /css/vyrn.css:   median %.3f ms\n", f);
    std::printf("ratio: %.2f   goal: <= 3\n", p / f);
    std::printf("VMS requests during the run: %zu   goal: 0 while the confirmation lasts\n", vmsRequests);
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
