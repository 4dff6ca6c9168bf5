// The real binary against a VMS that never answers: pages that wait on it hold no one else up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/process.hpp"
#include "support/program_against_sim.hpp"

namespace vyrn {
namespace {

using namespace std::chrono_literals;
using test::httpRequest;

TEST(VmsStall, WhatNeedsNoVmsIsAnsweredWhilePagesWaitOnAStalledVms) {
    vms_sim::VmsSimulator sim;
    ASSERT_TRUE(sim.start().ok());
    test::ProgramAgainstSim setup(VYRN_BINARY, sim);
    auto program = setup.start();
    ASSERT_TRUE(program);
    const int port = setup.port();
    const std::string cookie = setup.logIn();
    ASSERT_FALSE(cookie.empty());
    ASSERT_EQ(httpRequest(port, "GET", "/passwords.html", {}, {{"Cookie", cookie}}, 20s).status, 200);

    // More pages waiting on the VMS than a fixed pool of eight threads could hold.
    sim.setStall(true);
    std::size_t before = sim.requests().size();
    std::vector<std::future<test::HttpResponse>> stuck;
    for (int i = 0; i < 12; ++i) {
        stuck.push_back(std::async(std::launch::async, [&] {
            return httpRequest(port, "GET", "/passwords.html", {}, {{"Cookie", cookie}}, 60s);
        }));
    }
    // Well within the VMS client's 10 s per request: all twelve wait on the VMS at the same time.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (sim.requests().size() < before + 12 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(sim.requests().size(), before + 12) << "every page waits on the VMS at once";

    struct Case {
        const char* target;
        bool withCookie;
        int status;
    };
    // 5 s: short of the 10 s after which the VMS client gives up, so none of these waited for a
    // page's thread to come free.
    for (const Case& c : {Case{"/css/vyrn.css", false, 200}, Case{"/", false, 200}, Case{"/memory-stats", false, 200},
                          Case{"/timer-status.html", true, 200}}) {
        auto reply = httpRequest(port, "GET", c.target, {},
                                 c.withCookie ? std::vector<std::pair<std::string, std::string>>{{"Cookie", cookie}}
                                              : std::vector<std::pair<std::string, std::string>>{},
                                 5s);
        EXPECT_EQ(reply.status, c.status) << c.target << ": " << reply.error;
    }

    sim.setStall(false);  // the stalled connections close: the pages end with what they got
    for (auto& page : stuck) EXPECT_NE(page.get().status, 0);
}

}  // namespace
}  // namespace vyrn
