// 50 concurrent clients for 30 s against the real binary over loopback, mixing page views, rule
// group applies through the API and VMS callbacks, with the simulator (in this process) as the
// VMS. Prints the failed requests, the latency per kind (median, p99, max) and the program's
// resident memory after a warm-up, right after the run and once it has settled.
//
//   bench_load [seconds] [clients]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "figures.hpp"
#include "platform/log.hpp"
#include "support/process.hpp"
#include "support/program_against_sim.hpp"

using namespace vyrn;
using namespace vyrn::test;
using Clock = std::chrono::steady_clock;

using bench::percentile;
using bench::residentKiB;

namespace {

// One entry of the mix. `kind` is both the printed label and the key under which latencies and
// failures are collected, so entries sharing a kind would be merged.
struct Request {
    const char* kind;
    const char* method;
    std::string target;
    std::string body;
    bool withCookie;
};

// Filled by all client threads under `mutex`; main reads it without the lock, which holds only
// because the threads have been joined by then.
struct Results {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> latencies;
    std::map<std::string, int> failures;
    std::vector<std::string> failureSamples;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 30;
    const int clients = argc > 2 ? std::stoi(argv[2]) : 50;
    platform::setLoggerLevel(platform::LogLevel::Error);

    // Declared before the program's setup so that it is destroyed after it: the VMS stays up as
    // long as the program may call it.
    vms_sim::VmsSimulator sim;
    if (!sim.start().ok()) return 1;
    std::vector<std::string> rules;
    for (int i = 0; i < 20; ++i) {
        auto id = sim.addRule(nlohmann::ordered_json{{"event", {{"type", "generic"}}},
                                                     {"action", {{"type", "desktopNotification"}}},
                                                     {"enabled", true},
                                                     {"comment", "Rule " + std::to_string(i)}});
        if (!id) return 1;
        rules.push_back(*id);
    }
    ProgramAgainstSim setup(VYRN_BINARY, sim);
    auto program = setup.start();
    if (!program) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const int port = setup.port();
    const std::string cookie = setup.logIn();
    if (cookie.empty()) return 1;
    const std::vector<std::pair<std::string, std::string>> auth = {
        {"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}};
    httpRequest(port, "GET", "/profiles.html?new", {}, auth);
    std::string group = "profile_name=Night&profile_name_old=";
    // Steps by two, so indices 0, 2, ... 18 give a group of ten of the twenty rules, each both
    // included and set to enabled.
    for (std::size_t i = 0; i < rules.size(); i += 2) group += "&rule_include=" + rules[i] + "&rule_enable=" + rules[i];
    if (httpRequest(port, "POST", "/profiles.html", group, auth).status != 200) return 1;

    // Entries are drawn with equal chance, so listing one twice would double its share. The two
    // applying entries name the group saved above and must follow its name.
    const std::vector<Request> mix = {
        {"page /profiles.html", "GET", "/profiles.html", "", true},
        {"page /timers.html", "GET", "/timers.html", "", true},
        {"page /status.html", "GET", "/status.html", "", true},
        {"page /servers.html", "GET", "/servers.html", "", false},
        {"static /css/vyrn.css", "GET", "/css/vyrn.css", "", false},
        {"api apply", "GET", "/api/v1/?eventrules&enable&id=Night", "", true},
        {"callback", "POST", "/api/v1/?callback", R"({"module":"eventRules","name_action":"Night"})", false},
    };

    Results results;
    // Runs one phase from start to join. The warm-up and the measured run share it, so both put
    // the same kind of load on the program.
    auto run = [&](int forSeconds, bool record) {
        std::atomic<bool> stop = false;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // `c` is captured by value because the loop goes on changing it; the other captures
            // are references, valid since the threads are joined before this call returns.
            threads.emplace_back([&, c] {
                // Seeding with the client's number gives each client its own sequence, the same in
                // every phase and every run.
                std::mt19937 pick(static_cast<unsigned>(c));
                // The flag is looked at only between requests, so a request under way when time
                // runs out is still finished and recorded.
                while (!stop) {
                    const Request& r = mix[pick() % mix.size()];
                    auto started = Clock::now();
                    auto answer = httpRequest(port, r.method, r.target, r.body,
                                              r.withCookie ? auth : std::vector<std::pair<std::string, std::string>>{},
                                              std::chrono::seconds(30));
                    double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                    if (!record) continue;
                    // Taken after the latency is computed, so waiting for other clients to record
                    // is not counted as response time.
                    std::lock_guard lock(results.mutex);
                    // Failed requests add their latency as well, so a timeout of 30 s shows up in
                    // p99 and max.
                    results.latencies[r.kind].push_back(ms);
                    // A redirect counts as an answer; every other status is a failure.
                    if (answer.status != 200 && answer.status != 302) {
                        ++results.failures[r.kind];
                        // Every failure is counted, but only the first five are kept as text,
                        // which bounds the printout.
                        if (results.failureSamples.size() < 5) {
                            results.failureSamples.push_back(std::string(r.kind) + ": " +
                                                             std::to_string(answer.status) + " " + answer.error);
                        }
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(forSeconds));
        stop = true;
        for (auto& t : threads) t.join();
    };

    run(3, false);
    // The baseline is read after 3 s of load, so memory taken on first use does not appear as
    // growth.
    long warm = residentKiB(program->pid());
    run(seconds, true);
    long after = residentKiB(program->pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    long settled = residentKiB(program->pid());

    std::printf("%d clients for %d s against vyrn on loopback (VMS %s in process)\n", clients, seconds,
                sim.version().c_str());
    std::vector<double> all;
    int failed = 0;
    for (const auto& [kind, samples] : results.latencies) {
        // A kind exists in the map only once a sample was pushed, so max_element has an element to
        // point to. Indexing `failures` adds a 0 for kinds that never failed.
        std::printf("  %-22s %7zu requests  median %8.2f ms  p99 %8.2f ms  max %8.2f ms  failed %d\n", kind.c_str(),
                    samples.size(), percentile(samples, 0.5), percentile(samples, 0.99),
                    *std::max_element(samples.begin(), samples.end()), results.failures[kind]);
        // The overall p99 is taken from the pooled samples, since percentiles of the kinds cannot
        // be averaged into it.
        all.insert(all.end(), samples.begin(), samples.end());
        failed += results.failures[kind];
    }
    std::printf("all: %zu requests, %.0f per second, p99 %.2f ms, failed %d\n", all.size(),
                static_cast<double>(all.size()) / seconds, percentile(all, 0.99), failed);
    for (const auto& sample : results.failureSamples) std::printf("  failure: %s\n", sample.c_str());
    // Growth compares the settled figure with the warm one, not the peak: 9000 KiB warm and 9200
    // KiB settled print +200.
    std::printf("resident memory: %ld KiB after warm-up, %ld KiB after the run, %ld KiB 5 s later (growth %+ld KiB)\n",
                warm, after, settled, settled - warm);
    return 0;
}
