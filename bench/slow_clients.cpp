// 200 slow connections against the real binary over loopback: half send their request headers a
// byte a second and never finish them, half send headers announcing a body they never finish.
// Meanwhile one normal client keeps loading pages. Prints the normal client's latency (median,
// p99, max) and how many slow connections the server cut off, and after how long. The server's
// limits: the headers within 60 s of the connection, a body within 30 s of its headers.
//
//   bench_slow_clients [seconds]   (default 70: long enough for both limits)
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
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

namespace {

// One slow connection; owns its socket.
class SlowConnection {
public:
    enum class Kind { Headers, Body };
    // Connects at once, blocking; a failed connect leaves connected_ false, after which tick()
    // does nothing and the report counts the connection as not connected.
    SlowConnection(int port, Kind kind) : kind_(kind) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // Taken before the body request goes out, because send() measures closedAfter_ from it
        // when a write fails.
        opened_ = Clock::now();
        // Announces 100,000 bytes and delivers the 13 of "profile_name=", so the headers are
        // complete and the server is left waiting for the rest. tick() sends nothing more for this
        // kind.
        if (connected_ && kind_ == Kind::Body) {
            send(
                "POST /profiles.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\nprofile_name=");
        }
    }
    ~SlowConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    SlowConnection(const SlowConnection&) = delete;
    SlowConnection& operator=(const SlowConnection&) = delete;

    // Sends its next byte (headers) and notices whether the server closed the connection.
    void tick() {
        // Once a cut is recorded, later ticks leave its time alone and touch the socket no more.
        if (!connected_ || closedAfter_ >= 0) return;
        if (kind_ == Kind::Headers) {
            static const std::string kHeader = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            // The 51 bytes of kHeader last 51 ticks; from then on each tick adds an "a" to the
            // X-Slow value, so the blank line that ends the headers never comes.
            send(next_ < kHeader.size() ? std::string(1, kHeader[next_]) : std::string("a"));
            ++next_;
        }
        pollfd ready{fd_, POLLIN, 0};
        // The zero timeout keeps one quiet connection from holding up the other 199 in the same
        // round.
        if (::poll(&ready, 1, 0) == 1) {
            char buffer[512];
            // A reply from the server makes recv return more than 0 and is thrown away; the
            // connection then counts as closed when poll reports a hang-up or error, or when a
            // later tick reads end of stream as 0. With a tick a second, the time can be about a
            // second late.
            if (::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT) <= 0 || (ready.revents & (POLLHUP | POLLERR))) {
                closedAfter_ = std::chrono::duration<double>(Clock::now() - opened_).count();
            }
        }
    }
    Kind kind() const { return kind_; }
    bool connected() const { return connected_; }
    double closedAfter() const { return closedAfter_; }  // seconds, or -1 while open

private:
    void send(const std::string& data) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole benchmark.
        if (::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) < 0) {
            closedAfter_ = std::chrono::duration<double>(Clock::now() - opened_).count();
        }
    }

    Kind kind_;
    int fd_ = -1;
    bool connected_ = false;
    Clock::time_point opened_;
    std::size_t next_ = 0;
    double closedAfter_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 70;
    platform::setLoggerLevel(platform::LogLevel::Error);
    vms_sim::VmsSimulator sim;
    if (!sim.start().ok()) return 1;
    ProgramAgainstSim setup(VYRN_BINARY, sim);
    auto program = setup.start();
    if (!program) return 1;
    const int port = setup.port();
    const std::string cookie = setup.logIn();
    if (cookie.empty()) return 1;

    std::vector<std::unique_ptr<SlowConnection>> slow;
    // Even indexes are header connections and odd ones body connections, 100 of each.
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<SlowConnection>(
            port, i % 2 == 0 ? SlowConnection::Kind::Headers : SlowConnection::Kind::Body));
    }

    std::atomic<bool> stop = false;
    // Written by the client thread without a lock, as is normalFailed; main reads both only after
    // join().
    std::vector<double> normal;
    int normalFailed = 0;
    std::thread client([&] {
        const char* pages[] = {"/index.html", "/profiles.html", "/status.html", "/css/vyrn.css"};
        for (int i = 0; !stop; ++i) {
            auto started = Clock::now();
            auto answer = httpRequest(port, "GET", pages[i % 4], {}, {{"Cookie", cookie}}, std::chrono::seconds(10));
            // A failed request keeps its sample, so slow failures count towards the percentiles.
            normal.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            if (answer.status != 200) ++normalFailed;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The run is counted from here, after all 200 connections have been attempted.
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        for (auto& connection : slow) connection->tick();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    stop = true;
    client.join();

    std::printf("200 slow connections for %d s against vyrn on loopback, one normal client beside them\n", seconds);
    std::printf(
        "normal client: %zu requests, median %.2f ms, p99 %.2f ms, max %.2f ms, failed %d   goal: p99 < 1000 ms\n",
        normal.size(), percentile(normal, 0.5), percentile(normal, 0.99),
        normal.empty() ? 0 : *std::max_element(normal.begin(), normal.end()), normalFailed);
    for (auto kind : {SlowConnection::Kind::Headers, SlowConnection::Kind::Body}) {
        // Each connection of the kind lands in exactly one of the three: 80 cut and 15 open leave
        // 5 refused.
        std::vector<double> cut;
        int open = 0, refused = 0;
        for (const auto& connection : slow) {
            if (connection->kind() != kind) continue;
            if (!connection->connected())
                ++refused;
            else if (connection->closedAfter() < 0)
                ++open;
            else
                cut.push_back(connection->closedAfter());
        }
        std::printf(
            "%s: %zu cut off by the server (after median %.1f s, max %.1f s), %d still open, %d not connected\n",
            kind == SlowConnection::Kind::Headers ? "headers a byte a second" : "body never finished", cut.size(),
            percentile(cut, 0.5), cut.empty() ? 0 : *std::max_element(cut.begin(), cut.end()), open, refused);
    }
    return 0;
}
