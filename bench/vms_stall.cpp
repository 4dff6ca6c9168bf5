// A stalled VMS beside the requests that do not need it: the simulator (in this process) answers
// every request after 5 s while 100 clients keep loading VMS-bound pages (camera passwords,
// server list). Meanwhile one client loads, in turn, a static file, the start page as a visitor,
// the memory figures and a timer's start link. Prints that client's latency per kind (median, p99,
// max), what the 100 clients got, and the program's threads, resident memory and heap: idle just
// after it started, idle again after a warm-up of one request of each kind the stall makes (what
// first use leaves: templates, the TLS context, database connections), during the stall, and 10 s
// and 20 s after it ended. The goal is judged against both idle figures; the one after the warm-up
// is what the stall itself leaves.
//
//   bench_vms_stall [stall seconds] [clients]   (default 30 and 100)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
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
using Headers = std::vector<std::pair<std::string, std::string>>;

using bench::percentile;
using bench::residentKiB;
using bench::threadCount;

namespace {

constexpr auto kVmsDelay = std::chrono::seconds(5);

struct Probe {
    const char* kind;
    std::string target;
    bool withCookie;
    int expected;
};

struct Figures {
    long threads = -1;
    long residentKiB = -1;
    long anonymousKiB = -1;  // heap and stacks; the rest of the resident memory is mapped files
    long heapInUseKiB = -1;  // from /memory-stats: the allocator's live blocks
    long heapFreeKiB = -1;   // free blocks the allocator holds
};

// The process's figures; with a port, also its heap as /memory-stats reports it (asked first, so
// the request's own threads and pages do not count: it is answered on the I/O thread).
Figures figuresOf(pid_t pid, int port = 0) {
    Figures f;
    if (port != 0) {
        auto stats = nlohmann::json::parse(httpRequest(port, "GET", "/memory-stats").body, nullptr, false);
        if (stats.is_object()) {
            f.heapInUseKiB = static_cast<long>(stats.value("heapInuse", 0ull) / 1024);
            f.heapFreeKiB = static_cast<long>(stats.value("heapIdle", 0ull) / 1024);
        }
    }
    f.threads = threadCount(pid);
    f.residentKiB = residentKiB(pid);
    f.anonymousKiB = bench::statusField(pid, "RssAnon");
    return f;
}

void printFigures(const char* when, Figures f) {
    std::printf("  %-34s threads %4ld   resident %8ld KiB  %6.2f MiB  (anonymous %ld KiB", when, f.threads,
                f.residentKiB, f.residentKiB / 1024.0, f.anonymousKiB);
    if (f.heapInUseKiB >= 0) std::printf("; heap in use %ld KiB, free %ld KiB", f.heapInUseKiB, f.heapFreeKiB);
    std::printf(")\n");
}

void printAgainst(const char* idleName, const Figures& idle, const Figures& after) {
    if (idle.residentKiB <= 0 || after.residentKiB <= 0) return;
    std::printf(
        "  resident 10 s after against %-18s %+.1f %%\n", idleName,
        100.0 * static_cast<double>(after.residentKiB - idle.residentKiB) / static_cast<double>(idle.residentKiB));
}

}  // namespace

int main(int argc, char** argv) {
    const int stallSeconds = argc > 1 ? std::stoi(argv[1]) : 30;
    const int clients = argc > 2 ? std::stoi(argv[2]) : 100;
    platform::setLoggerLevel(platform::LogLevel::Error);

    vms_sim::VmsSimulator sim;
    if (!sim.start().ok()) return 1;
    ProgramAgainstSim setup(VYRN_BINARY, sim);
    auto program = setup.start();
    if (!program) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const int port = setup.port();
    std::this_thread::sleep_for(1s);  // start-up work settles, as bench_idle_rss waits
    const Figures atStart = figuresOf(program->pid(), port);

    // The warm-up: one request of each kind the stall makes.
    const std::string cookie = setup.logIn();
    if (cookie.empty()) return 1;
    const Headers auth = {{"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}};
    if (httpRequest(port, "POST", "/timers.html", "timer_name=Stall&timer_name_old=&sec=30", auth, 30s).status != 200) {
        std::fprintf(stderr, "the timer could not be saved\n");
        return 1;
    }

    const std::vector<Probe> probes = {
        {"static /css/vyrn.css", "/css/vyrn.css", false, 200},
        {"start page, visitor", "/", false, 200},
        {"/memory-stats", "/memory-stats", false, 200},
        {"timer start link", "/api/v1/?timers&enable&id=Stall", true, 302},
    };
    const char* vmsPages[] = {"/passwords.html", "/servers.html"};
    for (const auto& p : probes) httpRequest(port, "GET", p.target, {}, p.withCookie ? auth : Headers{});
    for (const char* page : vmsPages) httpRequest(port, "GET", page, {}, auth, 30s);
    std::this_thread::sleep_for(4s);  // handler threads left over from the warm-up retire, the heap is trimmed
    const Figures idle = figuresOf(program->pid(), port);

    sim.setDelay(kVmsDelay);
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::map<int, int> loadAnswers;  // status (0: no answer) -> count
    int retryAfterMissing = 0;
    std::vector<std::thread> loaders;
    for (int c = 0; c < clients; ++c) {
        loaders.emplace_back([&, c] {
            for (int i = c; !stop; ++i) {
                auto answer = httpRequest(port, "GET", vmsPages[i % 2], {}, auth, 120s);
                std::lock_guard lock(mutex);
                ++loadAnswers[answer.status];
                if (answer.status == 503 && answer.header("Retry-After").empty()) ++retryAfterMissing;
            }
        });
    }
    std::this_thread::sleep_for(2s);  // every client is waiting on the VMS by now

    std::map<std::string, std::vector<double>> latencies;
    std::map<std::string, int> unexpected;
    Figures peak;
    auto stallEnds = Clock::now() + std::chrono::seconds(stallSeconds);
    auto nextSample = Clock::now();
    for (std::size_t i = 0; Clock::now() < stallEnds; ++i) {
        const Probe& p = probes[i % probes.size()];
        auto started = Clock::now();
        auto answer = httpRequest(port, "GET", p.target, {}, p.withCookie ? auth : Headers{}, 60s);
        latencies[p.kind].push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (answer.status != p.expected) ++unexpected[p.kind];
        if (Clock::now() >= nextSample) {
            auto now = figuresOf(program->pid());
            peak.threads = std::max(peak.threads, now.threads);
            peak.residentKiB = std::max(peak.residentKiB, now.residentKiB);
            peak.anonymousKiB = std::max(peak.anonymousKiB, now.anonymousKiB);
            nextSample = Clock::now() + 1s;
        }
        std::this_thread::sleep_for(20ms);
    }
    const Figures during = figuresOf(program->pid());

    // The stall ends: the clients stop asking and the VMS answers at once again.
    stop = true;
    sim.setDelay(std::chrono::milliseconds(0));
    auto ended = Clock::now();
    std::this_thread::sleep_until(ended + 10s);
    const Figures after = figuresOf(program->pid(), port);
    for (auto& t : loaders) t.join();
    double joinSeconds = std::chrono::duration<double>(Clock::now() - ended).count();
    std::this_thread::sleep_until(ended + 20s);
    const Figures later = figuresOf(program->pid(), port);

    std::printf("VMS answering after %lld s for %d s, %d clients loading VMS-bound pages (VMS %s in process)\n",
                static_cast<long long>(kVmsDelay.count()), stallSeconds, clients, sim.version().c_str());
    std::printf("one client beside them, in turn:   goal: p99 <= 50 ms each\n");
    for (const auto& p : probes) {
        const auto& samples = latencies[p.kind];
        std::printf("  %-22s %5zu requests  median %9.2f ms  p99 %9.2f ms  max %9.2f ms  unexpected status %d\n",
                    p.kind, samples.size(), percentile(samples, 0.5), percentile(samples, 0.99),
                    samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()), unexpected[p.kind]);
    }
    std::printf("the %d clients' answers:", clients);
    for (const auto& [status, count] : loadAnswers)
        std::printf("  %d x %s", count, status ? std::to_string(status).c_str() : "none");
    std::printf("   (503 without Retry-After: %d; last answers in %.1f s after the stall)\n", retryAfterMissing,
                joinSeconds);
    std::printf("program:   goal: 10 s after the stall within 10 %% of idle\n");
    printFigures("idle at start:", atStart);
    printFigures("idle after the warm-up:", idle);
    printFigures("during the stall (highest seen):", peak);
    printFigures("at the end of the stall:", during);
    printFigures("10 s after the stall ended:", after);
    printFigures("20 s after the stall ended:", later);
    printAgainst("idle at start:", atStart, after);
    printAgainst("idle after warm-up:", idle, after);
    return 0;
}
