// 100 sequential GET requests through the VMS client, each by a client made afresh from the
// settings as an operation of the program makes it (settings read, status written back, a fresh
// TLS connection each) beside 100 made with the bare HTTPS transport and a
// fixed token. Both go to the simulator in this process. Prints medians and their ratio.
//
//   bench_vms_requests [requests] [version]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "db/settings.hpp"
#include "http/https_client.hpp"
#include "in_process.hpp"
#include "nx/vms_client.hpp"
#include "platform/log.hpp"

using namespace vyrn;
using Clock = std::chrono::steady_clock;

namespace {

template <class Request>
std::vector<double> timeEach(int count, Request request) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        auto started = Clock::now();
        if (!request()) {
            std::fprintf(stderr, "request %d failed\n", i);
            std::exit(1);
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::stoi(argv[1]) : 100;
    std::string version = argc > 2 ? argv[2] : "6.2.0";
    platform::setLoggerLevel(platform::LogLevel::Error);

    vms_sim::SimOptions options;
    options.version = version;
    bench::InProcessProgram program(options);
    auto& sim = program.sim;
    const std::string endpoint = "rest/v2/servers/this/info?_with=id,version";
    auto wrappedRequest = [&] {
        return nx::VmsClient::fromSettings(program.database()).nxAPIRequest(endpoint, "GET", {}).status == 200;
    };
    if (!wrappedRequest()) return 1;  // logs in once
    std::string token = db::getSetting(program.database(), "BearerToken");

    http::HttpsRequest bare;
    bare.method = "GET";
    bare.host = "127.0.0.1";
    bare.port = sim.port();
    bare.target = "/" + endpoint;
    bare.headers.push_back({"Authorization", "Bearer " + token});

    // Interleaved rounds, so drift in the machine's load falls on both sides alike.
    std::vector<double> wrapped, direct;
    for (int round = 0; round < 10; ++round) {
        auto w = timeEach(count / 10, wrappedRequest);
        auto d = timeEach(count / 10, [&] {
            auto reply = http::httpsExchange(bare);
            return reply && reply->status == 200;
        });
        wrapped.insert(wrapped.end(), w.begin(), w.end());
        direct.insert(direct.end(), d.begin(), d.end());
    }
    double w = bench::medianMs(wrapped), d = bench::medianMs(direct);
    std::printf("VMS %s, %d sequential GET requests each, fresh TLS connection per request\n", version.c_str(), count);
    std::printf("VmsClient (settings, token, status write): median %.3f ms\n", w);
    std::printf("bare HTTPS transport (no wrapper):           median %.3f ms\n", d);
    std::printf("ratio: %.2f   goal: <= 1.2\n", w / d);
    return 0;
}
