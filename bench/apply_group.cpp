// Applying a 100-rule group from a soft-trigger callback: the time from sending the POST
// callback to the simulator having received the 100th state change, beside a bare HTTPS client
// sending the same 100 requests. Both against the simulator in this process.
//
//   bench_apply_group [rounds] [version]
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "db/settings.hpp"
#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "http/https_client.hpp"
#include "in_process.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"
#include "support/process.hpp"
#include "vms_rules.hpp"

using namespace vyrn;
using Clock = std::chrono::steady_clock;

namespace {

// Two request shapes count as a change: a target containing ec2/saveEventRule with any method, or
// a PATCH on events/rules/. A GET of events/rules/ is left out, so reading rules never inflates
// the count.
bool isStateChange(const vms_sim::RecordedRequest& r) {
    return r.target.find("ec2/saveEventRule") != std::string::npos ||
           (r.method == "PATCH" && r.target.find("events/rules/") != std::string::npos);
}

// Rescans the simulator's whole request log on each call, so the result covers what has arrived
// since the last clearRequests().
std::size_t stateChanges(const vms_sim::VmsSimulator& sim) {
    std::size_t n = 0;
    for (const auto& r : sim.requests()) n += isStateChange(r) ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::stoi(argv[1]) : 10;
    std::string version = argc > 2 ? argv[2] : "6.2.0";
    platform::setLoggerLevel(platform::LogLevel::Error);

    vms_sim::SimOptions options;
    options.version = version;
    bench::InProcessProgram program(options);
    auto& sim = program.sim;
    nx::VmsClient vms = program.connect();
    std::vector<std::string> ids = bench::addPlainRules(sim, 100);
    (void)automation::refreshRules(vms, program.app->automation());
    // The group holds all the ids, and its name has to match name_action in the callback body
    // below.
    db::createProfile(program.database(), bench::groupOf("Big", ids, 0, ids.size()));

    http::HttpServer server(program.app->requestHandler());
    // Port 0 lets the system pick a free port, which is read back for the requests.
    if (!server.listen("127.0.0.1", 0).ok()) return 1;
    int port = server.port();
    const std::string callback = R"({"module":"eventRules","name_action":"Big"})";

    // One callback first: it shows the requests the bare client is to repeat.
    sim.clearRequests();
    test::httpRequest(port, "POST", "/api/v1/?callback", callback, {{"Content-Type", "application/json"}});
    std::vector<vms_sim::RecordedRequest> changes;
    for (const auto& r : sim.requests()) {
        if (isStateChange(r)) changes.push_back(r);
    }
    // The log is read as soon as the POST returns, so the changes must have arrived by then. The
    // bare client replays this list, and the two medians compare only if it holds one change per
    // rule.
    if (changes.size() != ids.size()) {
        std::fprintf(stderr, "the callback sent %zu state changes, not %zu\n", changes.size(), ids.size());
        return 1;
    }
    // The bare client does not log in; it borrows the session token the program has stored.
    std::string token = db::getSetting(program.database(), "BearerToken");

    std::vector<double> viaCallback, bare;
    for (int round = 0; round < rounds; ++round) {
        // Without this the wait below would end at once: after one round the log already holds 200
        // changes, 100 from the callback and 100 from the replay.
        sim.clearRequests();
        auto started = Clock::now();
        test::httpRequest(port, "POST", "/api/v1/?callback", callback, {{"Content-Type", "application/json"}});
        while (stateChanges(sim) < ids.size()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The time covers both the POST's reply and the wait for the last change; polling every
        // 200 µs can add about that much.
        viaCallback.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());

        started = Clock::now();
        // One request at a time, each answered before the next is sent. Method, target and body
        // come from the recording, while the headers are built here.
        for (const auto& change : changes) {
            http::HttpsRequest request;
            request.method = change.method;
            request.host = "127.0.0.1";
            request.port = sim.port();
            request.target = change.target;
            request.body = change.body;
            request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
            auto reply = http::httpsExchange(request);
            if (!reply || reply->status != 200) {
                std::fprintf(stderr, "bare request failed\n");
                return 1;
            }
        }
        // One sample is the time for all the requests together, to match the callback's sample.
        bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    // medianMs takes the element at size / 2 after sorting, so 10 rounds give the sixth smallest
    // time.
    double c = bench::medianMs(viaCallback), b = bench::medianMs(bare);
    std::printf("VMS %s, group of %zu rules, %d rounds\n", version.c_str(), ids.size(), rounds);
    std::printf("POST callback -> 100th state change received: median %.2f ms\n", c);
    std::printf("bare HTTPS client, the same 100 requests:    median %.2f ms\n", b);
    // The goal is only printed: 12 ms against 10 ms shows 1.20, and a higher ratio still exits
    // with 0.
    std::printf("ratio: %.2f   goal: <= 1.2\n", c / b);
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
