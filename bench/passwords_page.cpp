// Median latency of an authenticated GET of the camera passwords page (/passwords.html) with
// 1,000 cameras in the VMS, beside the embedded static file nearest to it in size, over loopback
// HTTP to the real handler with the simulator as the VMS.
//
//   bench_passwords_page [requests]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/embedded_files.hpp"
#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "in_process.hpp"
#include "platform/log.hpp"
#include "support/process.hpp"

using namespace vyrn;

namespace {

constexpr int kCameras = 1000;

// The embedded file whose size is nearest to `bytes`, as a request target.
std::string staticFileNearest(std::size_t bytes) {
    std::string best;
    std::size_t bestDistance = static_cast<std::size_t>(-1);
    for (auto path : assets::embeddedPaths()) {
        if (!path.starts_with("templates/") || path.ends_with(".html")) continue;
        std::size_t size = assets::embeddedFile(path)->size();
        std::size_t distance = size > bytes ? size - bytes : bytes - size;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(path.substr(std::string_view("templates").size()));
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::stoi(argv[1]) : 100;
    platform::setLoggerLevel(platform::LogLevel::Error);

    vms_sim::SimOptions options;
    options.cameras = kCameras;
    bench::InProcessProgram program(options);
    (void)program.connect();

    http::HttpServer server(handlers::requestHandler);
    if (!server.listen("127.0.0.1", 0).ok()) return 1;
    int port = server.port();
    std::vector<std::pair<std::string, std::string>> headers = {{"Cookie", bench::loginCookie(port, program.sim)}};

    std::size_t pageBytes = 0;
    bench::timedGetMs(port, "/passwords.html", headers, &pageBytes);  // confirms the token with the VMS
    auto first = test::httpRequest(port, "GET", "/passwords.html", {}, headers);
    if (first.body.find("id=\"total-cameras\">" + std::to_string(kCameras) + "<") == std::string::npos) {
        std::fprintf(stderr, "the page does not show %d cameras\n", kCameras);
        return 1;
    }
    const std::string file = staticFileNearest(pageBytes);
    std::size_t fileBytes = 0;
    std::vector<double> page, still;
    for (int i = 0; i < count; ++i) {
        page.push_back(bench::timedGetMs(port, "/passwords.html", headers));
        still.push_back(bench::timedGetMs(port, file, headers, &fileBytes));
    }
    double p = bench::medianMs(page), f = bench::medianMs(still);
    std::printf("VMS %s, %d cameras; %d authenticated GETs each\n", program.sim.version().c_str(), kCameras, count);
    std::printf("camera passwords /passwords.html: median %.3f ms (%zu bytes)\n", p, pageBytes);
    std::printf("static %s: median %.3f ms (%zu bytes)\n", file.c_str(), f, fileBytes);
    std::printf("ratio: %.2f   per byte: %.2f   goal: <= 3\n", p / f,
                (p / static_cast<double>(pageBytes)) / (f / static_cast<double>(fileBytes)));
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
