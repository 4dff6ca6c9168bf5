// The applier's waiting work on plain pushes and pops: what replaces, what ages out and what the
// cap drops, on times given by hand.
#include "automation/applier_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::automation {
namespace {

using namespace std::chrono_literals;
using Kind = ApplierJob::Kind;

// Jobs and queue contents are written as short strings, so each test reads as a before-and-after
// list: job() and jobs() parse the strings into ApplierJob values, while text() and texts() turn
// the queue back into strings for comparison. Every push and pop is handed its time as an offset
// from this fixed instant, so ages are exact and no test sleeps or reads a clock. A table covers
// the rules of push, and separate tests cover a long run of firings, popping late, and asking for
// a kind.
const platform::Clock::SteadyTime kStart{std::chrono::hours(1)};

// A job written "S T1/Night" (start notification), "N T1/Day_stop" (stop notification), "F T1/Night"
// (fired entry; "F /Night" for the raw queue request's) or "R" (server refresh), handed over `at`
// after kStart.
ApplierJob job(const std::string& text, std::chrono::seconds at = 0s) {
    ApplierJob out;
    // Set before the switch because the refresh case returns early and still needs its time.
    out.queued = kStart + at;
    // 'U' gives a resumed entry. Any letter not listed falls through to a refresh, so a mistyped
    // one goes unnoticed here.
    switch (text[0]) {
        case 'S': out.kind = Kind::StartNotification; break;
        case 'N': out.kind = Kind::StopNotification; break;
        case 'F': out.kind = Kind::Fired; break;
        case 'U': out.kind = Kind::Resumed; break;
        default: out.kind = Kind::ServerRefresh; return out;
    }
    // Every job but a refresh needs the slash. In "F T1/Night" it sits at index 4, giving timer
    // "T1" and rule "Night"; in "F /Night" it sits at index 2, so the timer id comes out empty,
    // which marks the raw request.
    const auto slash = text.find('/');
    out.entry.TimerId = text.substr(2, slash - 2);
    out.entry.RuleID = text.substr(slash + 1);
    return out;
}

// All jobs of one call share the same queued time, as a batch handed over at once.
std::vector<ApplierJob> jobs(const std::vector<std::string>& texts, std::chrono::seconds at = 0s) {
    std::vector<ApplierJob> out;
    for (const auto& text : texts) out.push_back(job(text, at));
    return out;
}

std::string text(const ApplierJob& j) {
    // Indexed by the numeric value of Kind, so the letters must follow the enum's order.
    // Reordering Kind or adding a value means changing this list too.
    const char* letter[] = {"S", "N", "F", "R", "U"};
    std::string out = letter[static_cast<int>(j.kind)];
    if (j.kind != Kind::ServerRefresh) out += " " + j.entry.TimerId + "/" + j.entry.RuleID;
    return out;
}

std::vector<std::string> texts(const ApplierQueue& queue) {
    std::vector<std::string> out;
    for (const auto& j : queue.jobs()) out.push_back(text(j));
    return out;
}

TEST(ApplierQueue, PushReplacesAgesOutAndCaps) {
    // The outcome's numbers are, in order, superseded, expired and dropped.
    struct Case {
        const char* name;
        std::size_t maxJobs;
        std::vector<std::string> waiting;  // pushed one by one at kStart
        std::vector<std::string> batch;    // pushed together
        std::chrono::seconds at;           // when the batch comes, after kStart
        std::vector<std::string> want;
        ApplierPushOutcome outcome;
    };
    // In the second cap case the queue is full at 4: "F T3/Night" pushes out "S T1/Night", "R"
    // pushes out "N T2/Day_stop", and "F T4/Night" finds no notification left to displace. The
    // dropped count of 3 therefore covers two evicted jobs and one refused. The 300s and 301s
    // cases pin the age limit from both sides.
    const std::vector<Case> cases = {
        {"a repeated entry replaces the waiting one, which leaves its place",
         10,
         {"F T1/Night", "F T1/Day_stop", "F T2/Night"},
         {"F T1/Night"},
         1s,
         {"F T1/Day_stop", "F T2/Night", "F T1/Night"},
         {1, 0, 0}},
        {"a replaced stop entry leaves its stop notification in its place",
         10,
         {"F T1/Day_stop", "S T1/Night", "F T1/Night"},
         {"F T1/Day_stop"},
         1s,
         {"N T1/Day_stop", "S T1/Night", "F T1/Night", "F T1/Day_stop"},
         {1, 0, 0}},
        {"only the same timer's same entry replaces: other timers, start against stop, the raw request",
         10,
         {"F T2/Night", "F T1/Night_stop", "F /Night"},
         {"F T1/Night"},
         1s,
         {"F T2/Night", "F T1/Night_stop", "F /Night", "F T1/Night"},
         {0, 0, 0}},
        {"a raw request's stop entry has no timer to notify about: it goes",
         10,
         {"F /Day_stop", "F T1/Night"},
         {"F /Day_stop"},
         1s,
         {"F T1/Night", "F /Day_stop"},
         {1, 0, 0}},
        {"a resumed entry counts as a fired one: a later firing replaces it, its stop notification stays",
         10,
         {"U T1/Day_stop", "U T1/Night", "F T2/Night"},
         {"F T1/Day_stop", "F T1/Night"},
         1s,
         {"N T1/Day_stop", "F T2/Night", "F T1/Day_stop", "F T1/Night"},
         {2, 0, 0}},
        {"the jobs of one batch never replace one another",
         10,
         {},
         {"F T1/Night", "F T1/Night"},
         0s,
         {"F T1/Night", "F T1/Night"},
         {0, 0, 0}},
        {"notifications are never replaced",
         10,
         {"S T1/Night", "N T1/Day_stop"},
         {"S T1/Night", "N T1/Day_stop"},
         1s,
         {"S T1/Night", "N T1/Day_stop", "S T1/Night", "N T1/Day_stop"},
         {0, 0, 0}},
        {"notifications past five minutes go, applications and refreshes stay",
         10,
         {"S T1/Night", "F T1/Night", "N T2/Day_stop", "F T2/Day_stop", "R"},
         {"S T3/Night"},
         301s,
         {"F T1/Night", "F T2/Day_stop", "R", "S T3/Night"},
         {0, 2, 0}},
        {"notifications of exactly five minutes stay",
         10,
         {"S T1/Night"},
         {"S T2/Night"},
         300s,
         {"S T1/Night", "S T2/Night"},
         {0, 0, 0}},
        {"at the cap a new notification is dropped",
         3,
         {"S T1/Night", "F T1/Night", "R"},
         {"S T2/Night", "N T2/Day_stop"},
         1s,
         {"S T1/Night", "F T1/Night", "R"},
         {0, 0, 2}},
        {"at the cap an application or refresh takes the oldest notification's place, else is dropped",
         4,
         {"F T1/Night", "S T1/Night", "N T2/Day_stop", "F T2/Night"},
         {"F T3/Night", "R", "F T4/Night"},
         1s,
         {"F T1/Night", "F T2/Night", "F T3/Night", "R"},
         {0, 0, 3}},
        {"a replaced job makes room before the cap counts",
         2,
         {"F T1/Night", "F T2/Night"},
         {"F T1/Night"},
         1s,
         {"F T2/Night", "F T1/Night"},
         {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplierQueue queue({c.maxJobs, 5min});
        for (const auto& waiting : c.waiting) {
            // Pushed singly, so each is a batch of its own and could replace an earlier one. The
            // check below makes sure the setup changes nothing by itself, or the counts expected
            // of the batch would mislead.
            auto outcome = queue.push({job(waiting)}, kStart);
            ASSERT_EQ(outcome.superseded + outcome.expired + outcome.dropped, 0u) << "setting up: " << waiting;
        }
        // The batch is stamped with the same time it is pushed at, so only the waiting jobs have
        // any age.
        auto outcome = queue.push(jobs(c.batch, c.at), kStart + c.at);
        EXPECT_EQ(texts(queue), c.want);
        EXPECT_EQ(outcome.superseded, c.outcome.superseded);
        EXPECT_EQ(outcome.expired, c.outcome.expired);
        EXPECT_EQ(outcome.dropped, c.outcome.dropped);
        EXPECT_LE(queue.size(), c.maxJobs);
    }
}

// However long the VMS hangs, one timer fired again and again leaves at most one job per entry
// and the notifications of the last five minutes.
TEST(ApplierQueue, ARepeatingTimerStaysBounded) {
    ApplierQueue queue;
    // 1800 rounds, two seconds apart. The final push comes at 3599s, when start notifications from
    // 3300s to 3598s are still within the limit: 150 of them.
    for (int second = 0; second < 3600; second += 2) {
        const std::chrono::seconds at(second);
        (void)queue.push(jobs({"S T1/Night"}, at), kStart + at);
        (void)queue.push(jobs({"F T1/Night"}, at), kStart + at);
        (void)queue.push(jobs({"F T1/Day_stop"}, at + 1s), kStart + at + 1s);
    }
    // 150 rounds of the last 300 s: a start and a stop notification each, the last round's stop
    // entry still whole, and its start entry.
    EXPECT_LE(queue.size(), 2u * 151u + 2u);
    EXPECT_EQ(texts(queue).back(), "F T1/Day_stop");
    std::size_t applications = 0;
    // Counts entries only, leaving out the notifications: one start entry and one stop entry must
    // remain.
    for (const auto& j : queue.jobs()) applications += j.kind == Kind::Fired ? 1 : 0;
    EXPECT_EQ(applications, 2u);
}

TEST(ApplierQueue, PopPassesOverStaleNotificationsAndKeepsOrder) {
    ApplierQueue queue({10, 5min});
    (void)queue.push(jobs({"S T1/Night", "F T1/Night", "F T1/Day_stop", "N T2/Day_stop", "R"}), kStart);
    (void)queue.push(jobs({"S T3/Night"}, 200s), kStart + 200s);

    // The first batch is now 400s old and past the limit, the second 200s old and within it. The
    // push at 200s expired nothing, so the stale ones are left for pop to find.
    const auto late = kStart + 400s;
    // Carried through every pop, which must add to it: "S T1/Night" is passed over on the first
    // pop and "N T2/Day_stop" on the third.
    std::size_t expired = 0;
    std::vector<std::string> taken;
    std::vector<bool> notificationStale;
    while (auto next = queue.pop(late, expired)) {
        taken.push_back(text(*next));
        // Asked of entries as well: both fired entries are equally old, but only the stop entry
        // reports true, since it carries a notification of its own.
        notificationStale.push_back(queue.notificationExpired(*next, late));
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"F T1/Night", "F T1/Day_stop", "R", "S T3/Night"}));
    EXPECT_EQ(expired, 2u);
    EXPECT_EQ(notificationStale, (std::vector<bool>{false, true, false, false}))
        << "a stop entry's own notification is stale, its group is still applied";
    EXPECT_TRUE(queue.empty());
    // An empty queue answers with no job, which is also what ends the loop above.
    EXPECT_FALSE(queue.pop(late, expired).has_value());
}

TEST(ApplierQueue, HoldsTellsWhetherAKindWaits) {
    ApplierQueue queue;
    EXPECT_FALSE(queue.holds(Kind::ServerRefresh));
    (void)queue.push(jobs({"F T1/Night", "R"}), kStart);
    EXPECT_TRUE(queue.holds(Kind::ServerRefresh));
    // A waiting start entry does not count as a start notification.
    EXPECT_FALSE(queue.holds(Kind::StartNotification));
}

}  // namespace
}  // namespace vyrn::automation
