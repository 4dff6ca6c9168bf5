// A body read in pieces within the exchange's deadline, on a manual clock: a body that keeps
// trickling in ends at the bound, and no read is given more than the time left.
#include "http/body_reader.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vyrn::http {
namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A peer sending `pieces` in turn, each after `gap`, then the end; the waits each read was given.
struct Peer {
    Peer(platform::ManualClock& c, std::vector<platform::Result<std::string>> p, std::chrono::microseconds g)
        : clock(c), pieces(std::move(p)), gap(g) {}

    platform::ManualClock& clock;
    std::vector<platform::Result<std::string>> pieces;
    std::chrono::microseconds gap;
    std::vector<Millis> waits;
    std::size_t next = 0;

    ReadPiece reader() {
        return [this](Millis wait) -> platform::Result<std::string> {
            waits.push_back(wait);
            if (next == pieces.size()) return std::string();
            // The piece comes after the gap, unless the read's own bound ends first.
            if (gap > wait) {
                clock.advance(wait);
                return platform::Error("i/o timeout");
            }
            clock.advance(gap);
            return pieces[next++];
        };
    }
};

TEST(BodyReader, TheWholeBodyWithinTheBound) {
    platform::ManualClock clock;
    Peer peer(clock, {std::string("{\"a\":"), std::string("1}")}, 1s);

    BodyRead read = readBodyUntil(clock, clock.steadyNow() + 10s, 1024, peer.reader());

    EXPECT_TRUE(read.error.ok()) << read.error.error().text();
    EXPECT_EQ(read.body, "{\"a\":1}");
    EXPECT_EQ(peer.waits, (std::vector<Millis>{10s, 9s, 8s}));
}

// A byte every half second never lets one read wait long: only the exchange's deadline ends it.
TEST(BodyReader, ABodyThatTricklesInEndsAtTheDeadline) {
    platform::ManualClock clock;
    const auto start = clock.steadyNow();
    Peer peer(clock, std::vector<platform::Result<std::string>>(1000, std::string("x")), 500ms);

    BodyRead read = readBodyUntil(clock, start + 10s, 1024, peer.reader());

    ASSERT_FALSE(read.error.ok());
    EXPECT_EQ(read.error.error().text(), "read body: i/o timeout");
    EXPECT_EQ(clock.steadyNow() - start, 10s) << "not a moment past the bound";
    EXPECT_EQ(read.body.size(), 20u);
    for (std::size_t i = 0; i < peer.waits.size(); ++i) {
        EXPECT_EQ(peer.waits[i], 10s - i * 500ms) << "read " << i << " is given only what is left";
    }
}

// Pieces that come faster than any read's shortest wait: nothing but the deadline ends them.
TEST(BodyReader, ASteadyBodyEndsAtTheDeadlineToo) {
    platform::ManualClock clock;
    const auto start = clock.steadyNow();
    Peer peer(clock, std::vector<platform::Result<std::string>>(50000, std::string("x")), 500us);

    BodyRead read = readBodyUntil(clock, start + 10s, 1 << 20, peer.reader());

    ASSERT_FALSE(read.error.ok());
    EXPECT_EQ(read.error.error().text(), "read body: i/o timeout");
    EXPECT_EQ(clock.steadyNow() - start, 10s);
    EXPECT_EQ(read.body.size(), 20000u);
}

TEST(BodyReader, FailuresAndOversizedBodiesNameTheirCause) {
    struct Case {
        std::string name;
        std::vector<platform::Result<std::string>> pieces;
        std::chrono::microseconds gap;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"the peer resets",
         {std::string("ab"), platform::Error("connection reset")},
         1ms,
         "read body: connection reset"},
        {"more than the cap",
         {std::string("0123456789"), std::string("x")},
         1ms,
         "read body: http: response body too large"},
        {"a read that waits past the bound", {std::string("a")}, 11s, "read body: i/o timeout"},
    };
    for (const auto& c : cases) {
        platform::ManualClock clock;
        Peer peer(clock, c.pieces, c.gap);
        BodyRead read = readBodyUntil(clock, clock.steadyNow() + 10s, 10, peer.reader());
        ASSERT_FALSE(read.error.ok()) << c.name;
        EXPECT_EQ(read.error.error().text(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::http
