// Median latency of an authenticated GET of the camera passwords page (/passwords.html) with
// 1,000 cameras in the VMS, beside the embedded static file nearest to it in size, over loopback
// HTTP to the real handler with the simulator as the VMS. The page asks the VMS afresh every
// time, so the VMS's own answer to that request is timed too, with the bare HTTPS transport.
//
//   bench_passwords_page [requests]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/embedded_files.hpp"
#include "db/settings.hpp"
#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "http/https_client.hpp"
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

    http::HttpServer server(program.app->requestHandler());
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
    // The VMS's own share: the same camera list asked for with the bare HTTPS transport.
    http::HttpsRequest bare;
    bare.method = "GET";
    bare.host = "127.0.0.1";
    bare.port = program.sim.port();
    bare.target =
        "/rest/v4/devices?_pretty=true&_with=name,mac,vendor,model,credentials.user,credentials.password,id,"
        "status&_orderBy=vendor&_orderBy=name";
    bare.headers.push_back({"Authorization", "Bearer " + db::getSetting(program.database(), "BearerToken")});
    auto timedVmsMs = [&] {
        auto started = std::chrono::steady_clock::now();
        auto reply = http::httpsExchange(bare);
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "the bare camera list request failed\n");
            std::exit(1);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };

    const std::string file = staticFileNearest(pageBytes);
    std::size_t fileBytes = 0;
    std::vector<double> page, still, vmsList;
    for (int i = 0; i < count; ++i) {
        page.push_back(bench::timedGetMs(port, "/passwords.html", headers));
        still.push_back(bench::timedGetMs(port, file, headers, &fileBytes));
        vmsList.push_back(timedVmsMs());
    }
    double p = bench::medianMs(page), f = bench::medianMs(still), v = bench::medianMs(vmsList);
    std::printf("VMS %s, %d cameras; %d authenticated GETs each\n", program.sim.version().c_str(), kCameras, count);
    std::printf("camera passwords /passwords.html: median %.3f ms (%zu bytes)\n", p, pageBytes);
    std::printf("static %s: median %.3f ms (%zu bytes)\n", file.c_str(), f, fileBytes);
    std::printf("ratio: %.2f   per byte: %.2f   goal: <= 3\n", p / f,
                (p / static_cast<double>(pageBytes)) / (f / static_cast<double>(fileBytes)));
    std::printf("of which the VMS's answer (bare HTTPS GET of the camera list): median %.3f ms\n", v);
    std::printf("the program's own part (page - VMS answer): %.3f ms, %.2f x the static file\n", p - v, (p - v) / f);
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
