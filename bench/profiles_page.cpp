// Median latency of an authenticated GET of the rule-group list (/profiles.html) with 500 rules
// in the VMS and 20 groups of 25 rules, beside a static file (/css/vyrn.css), over loopback HTTP
// to the real handler with the simulator as the VMS.
//
//   bench_profiles_page [requests]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "handlers/request_handler.hpp"
#include "http/http_server.hpp"
#include "in_process.hpp"
#include "nx/local_server.hpp"
#include "platform/log.hpp"
#include "support/process.hpp"
#include "vms_rules.hpp"

using namespace vyrn;

int main(int argc, char** argv) {
    int count = argc > 1 ? std::stoi(argv[1]) : 200;
    platform::setLoggerLevel(platform::LogLevel::Error);

    bench::InProcessProgram program;
    auto& sim = program.sim;
    nx::VmsClient vms = program.connect();
    // 500 rules are what the 20 groups of 25 below use up exactly.
    std::vector<std::string> ids = bench::addPlainRules(sim, 500);
    (void)automation::refreshRules(vms, program.app->automation());
    // Group g starts at id g * 25, so the groups do not overlap: Group_0 takes ids 0 to 24 and
    // Group_19 takes 475 to 499.
    for (int g = 0; g < 20; ++g) {
        db::createProfile(program.database(),
                          bench::groupOf("Group_" + std::to_string(g), ids, static_cast<std::size_t>(g) * 25, 25));
    }

    http::HttpServer server(program.app->requestHandler());
    if (!server.listen("127.0.0.1", 0).ok()) return 1;
    int port = server.port();
    std::string cookie = bench::loginCookie(port, sim);
    std::vector<std::pair<std::string, std::string>> headers = {{"Cookie", cookie}};

    std::size_t pageBytes = 0;
    // Only the list page reports its size; the static file passes null so that it cannot overwrite
    // pageBytes. The target is wrapped in a std::string because comparing the bare pointers would
    // not compare the text.
    auto timeOne = [&](const char* target) {
        return bench::timedGetMs(port, target, headers, std::string(target) == "/profiles.html" ? &pageBytes : nullptr);
    };

    timeOne("/profiles.html");  // confirms the token with the VMS
    // timedGetMs does not hand back the body, so this GET is made directly. Group_19 is the last
    // group created, and finding it shows that the timed page really lists the groups.
    if (auto first = test::httpRequest(port, "GET", "/profiles.html", {}, headers);
        first.body.find("Group_19") == std::string::npos) {
        std::fprintf(stderr, "the list does not show the groups\n");
        return 1;
    }
    // Drops the requests made by set-up and the two GETs above, so the count printed at the end
    // belongs to the timed loop.
    sim.clearRequests();
    std::vector<double> page, file;
    // The two targets alternate, so a change in the machine's load during the run falls on both
    // medians alike.
    for (int i = 0; i < count; ++i) {
        page.push_back(timeOne("/profiles.html"));
        file.push_back(timeOne("/css/vyrn.css"));
    }
    // With the default 200 samples each median is the 101st smallest, the upper of the middle two.
    double p = bench::medianMs(page), f = bench::medianMs(file);
    std::printf("VMS %s, 500 rules, 20 groups of 25 rules; %d authenticated GETs each\n", sim.version().c_str(), count);
    std::printf("rule-group list /profiles.html: median %.3f ms (%zu bytes)\n", p, pageBytes);
    std::printf("static /css/vyrn.css:           median %.3f ms\n", f);
    std::printf("ratio: %.2f   goal: <= 3\n", p / f);
    // This is a total over all rounds and both targets, not a figure per page.
    std::printf("VMS requests during the run: %zu\n", sim.requests().size());
    (void)server.shutdown(std::chrono::seconds(5));
    return 0;
}
