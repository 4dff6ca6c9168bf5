// The timer queue's countdown, on plain passes: no thread, no VMS.
#include "automation/timer_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::automation {
namespace {

// Builds the timer the tests hand to TimerQueue::trigger. The seconds become the counter of its
// stop entries, while start entries begin at zero. Unless a test passes false, a second trigger of
// the same id restarts the timer.
db::Timer timer(std::string id, std::int64_t seconds, std::vector<db::TimerRuleGroup> groups, bool retrigger = true) {
    db::Timer t;
    t.TimerId = std::move(id);
    t.Sec = seconds;
    t.Retrigger = retrigger;
    t.RulesGroups = std::move(groups);
    return t;
}

// The name fills the first two fields alike. The start flag queues an entry under that name and
// the stop flag one with "_stop" added, so both flags give "Night" and "Night_stop".
db::TimerRuleGroup group(std::string name, bool start, bool stop) { return {name, name, start, stop}; }

// Keeps the order of the entries, since the tests compare firing order and queue order too. An
// entry without a timer id comes out as ":Raw".
std::vector<std::string> ids(const std::vector<timerRule>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.TimerId + ":" + e.RuleID);
    return out;
}

// Passes until something fires (at most `limit`); the number of the pass that fired, from 1.
int passesUntilFired(TimerQueue& queue, std::vector<timerRule>& fired, int limit = 100) {
    for (int pass = 1; pass <= limit; ++pass) {
        fired = queue.pass();
        if (!fired.empty()) return pass;
    }
    return 0;
}

TEST(TimerQueue, StartFiresOnTheFirstPassAndStopTheDurationAfter) {
    TimerQueue queue;
    auto outcome = queue.trigger(timer("T", 10, {group("Night", true, true)}), [](const TriggerOutcome&) {});
    EXPECT_EQ(outcome.kind, TriggerOutcome::Kind::Started);
    EXPECT_EQ(ids(outcome.added), (std::vector<std::string>{"T:Night", "T:Night_stop"}));
    EXPECT_TRUE(queue.isRunning("T"));

    std::vector<timerRule> fired;
    EXPECT_EQ(passesUntilFired(queue, fired), 1);
    EXPECT_EQ(ids(fired), (std::vector<std::string>{"T:Night"}));
    ASSERT_EQ(ids(queue.snapshot()), (std::vector<std::string>{"T:Night_stop"})) << "the entry behind it kept whole";
    // The pass that fired the start entry also took this counter from 10 to 9. Nine more passes
    // bring it to 0 and the tenth fires it, so a counter of n fires on pass n + 1.
    EXPECT_EQ(queue.snapshot()[0].Counter, 9);
    EXPECT_EQ(passesUntilFired(queue, fired), 10) << "ten passes after the start entry";
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_TRUE(fired[0].isStop());
    EXPECT_EQ(fired[0].ruleGroup(), "Night");
    EXPECT_FALSE(queue.isRunning("T"));
    EXPECT_TRUE(queue.pass().empty()) << "every entry fires once";
}

TEST(TimerQueue, EntriesDueInOnePassFireFromTheLastAppended) {
    TimerQueue queue;
    queue.trigger(timer("Zero", 0, {group("A", true, true), group("B", true, true)}), [](const TriggerOutcome&) {});
    // With a duration of zero all four entries are due at once. They were queued as A, A_stop, B,
    // B_stop and come out in reverse, which puts each stop ahead of its own start.
    EXPECT_EQ(ids(queue.pass()), (std::vector<std::string>{"Zero:B_stop", "Zero:B", "Zero:A_stop", "Zero:A"}));

    queue.trigger(timer("First", 2, {group("G1", false, true)}), [](const TriggerOutcome&) {});
    queue.trigger(timer("Second", 2, {group("G2", false, true)}), [](const TriggerOutcome&) {});
    std::vector<timerRule> fired;
    // A counter of 2 goes to 1, then to 0, and fires on the third pass. No pass runs between the
    // two triggers, so both entries get there together.
    EXPECT_EQ(passesUntilFired(queue, fired), 3);
    EXPECT_EQ(ids(fired), (std::vector<std::string>{"Second:G2_stop", "First:G1_stop"}));
}

TEST(TimerQueue, RetriggerRestartsAndWithoutItATriggerIsIgnored) {
    TimerQueue queue;
    queue.trigger(timer("R", 10, {group("Night", true, true)}), [](const TriggerOutcome&) {});
    // The first of these passes fires the start entry, and all six together count the stop entry
    // down from 10 to 4. The next trigger must replace that entry, not add a second one beside it.
    for (int i = 0; i < 6; ++i) queue.pass();
    auto again = queue.trigger(timer("R", 10, {group("Night", true, true)}), [](const TriggerOutcome&) {});
    EXPECT_EQ(again.kind, TriggerOutcome::Kind::Retriggered);
    EXPECT_EQ(ids(queue.snapshot()), (std::vector<std::string>{"R:Night", "R:Night_stop"}));
    EXPECT_EQ(queue.snapshot()[1].Counter, 10) << "the old stop entry went, the new one has the full duration";

    queue.trigger(timer("Once", 10, {group("Day", false, true)}, false), [](const TriggerOutcome&) {});
    queue.pass();
    auto ignored = queue.trigger(timer("Once", 10, {group("Day", false, true)}, false), [](const TriggerOutcome&) {});
    EXPECT_EQ(ignored.kind, TriggerOutcome::Kind::Ignored);
    EXPECT_TRUE(ignored.added.empty());
    auto snapshot = queue.snapshot();
    // The single pass above also fired R:Night, which leaves R:Night_stop in front of
    // Once:Day_stop. Index 1 is therefore the entry of "Once", and the size is asserted before it
    // is read.
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[1].Counter, 9) << "unchanged";

    // Groups marked neither way add nothing, but a retrigger still clears what an earlier trigger
    // left.
    auto empty = queue.trigger(timer("R", 10, {group("Night", false, false)}), [](const TriggerOutcome&) {});
    EXPECT_EQ(empty.kind, TriggerOutcome::Kind::Retriggered);
    EXPECT_FALSE(queue.isRunning("R"));
}

TEST(TimerQueue, ANegativeCounterNeverFires) {
    TimerQueue queue;
    queue.add({-1, "G", "", false});
    queue.add({1, "H", "", false});
    std::vector<std::string> fired;
    for (int i = 0; i < 50; ++i) {
        for (const auto& e : queue.pass()) fired.push_back(e.RuleID);
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"H"}));
    // The entry with -1 is still queued after 50 passes: it does not fire, but it is not dropped
    // either.
    EXPECT_EQ(queue.snapshot().size(), 1u);
}

// What the stored copy of the queue is given: the whole queue after each change of its entries,
// each entry with the time it falls due.
TEST(TimerQueue, TellsItsObserverOfEveryChangeOfItsEntries) {
    TimerQueue queue;
    std::vector<std::vector<std::string>> seen;
    std::vector<std::optional<std::int64_t>> dues;
    // Every list of names is kept in `seen`, so its size counts the calls, while `dues` holds the
    // times of the latest call only.
    queue.observeChanges([&](const std::vector<QueuedEntry>& entries) {
        std::vector<std::string> names;
        dues.clear();
        for (const auto& queued : entries) {
            names.push_back(queued.rule.TimerId + ":" + queued.rule.RuleID);
            dues.push_back(queued.dueAtMs);
        }
        seen.push_back(std::move(names));
    });
    const auto ignore = [](const TriggerOutcome&) {};

    // The last argument is the time of the next pass in milliseconds, and the counter adds its
    // seconds to it: 5'000 + 0 for the start entry, 5'000 + 10 * 1'000 for the stop entry.
    queue.trigger(timer("R", 10, {group("Night", true, true)}), ignore, 5'000);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back(), (std::vector<std::string>{"R:Night", "R:Night_stop"}));
    EXPECT_EQ(dues, (std::vector<std::optional<std::int64_t>>{5'000, 15'000})) << "the next pass, plus the counter";

    queue.pass();
    EXPECT_EQ(seen.size(), 2u) << "the start entry fired";
    EXPECT_EQ(seen.back(), (std::vector<std::string>{"R:Night_stop"}));
    EXPECT_EQ(dues, (std::vector<std::optional<std::int64_t>>{15'000})) << "the time stays as the counter falls";
    queue.pass();
    EXPECT_EQ(seen.size(), 2u) << "a pass that only counted down changes no entry";

    queue.trigger(timer("Once", 10, {group("Day", false, true)}, false), ignore, 7'000);
    queue.trigger(timer("Once", 10, {group("Day", false, true)}, false), ignore, 8'000);
    EXPECT_EQ(seen.size(), 3u) << "an ignored trigger changes nothing";
    queue.trigger(timer("R", 10, {}), ignore, 9'000);
    EXPECT_EQ(seen.size(), 4u) << "a retrigger that only removed";
    EXPECT_EQ(seen.back(), (std::vector<std::string>{"Once:Day_stop"}));

    queue.add({-1, "Never", "", false});
    queue.add({3, "Raw", "", false}, 42);
    EXPECT_EQ(seen.size(), 6u);
    // Once:Day_stop keeps 7'000 + 10 * 1'000 from its first trigger, and the negative counter has
    // no due time. The 42 given to add is taken as it is, not worked out from the counter of 3.
    EXPECT_EQ(dues, (std::vector<std::optional<std::int64_t>>{17'000, std::nullopt, 42}));

    queue.load({{{2, "Resumed", "T", true}, 99}});
    EXPECT_EQ(seen.size(), 7u) << "loading changes the entries too";
    // Loaded entries go behind those already queued and keep the due time they bring.
    EXPECT_EQ(dues, (std::vector<std::optional<std::int64_t>>{17'000, std::nullopt, 42, 99}));
    EXPECT_EQ(ids(queue.snapshot()), (std::vector<std::string>{"Once:Day_stop", ":Never", ":Raw", "T:Resumed"}));
}

TEST(TimerQueue, ANegativeDurationFallsDueAtNoTime) {
    TimerQueue queue;
    std::vector<std::optional<std::int64_t>> dues;
    queue.observeChanges([&](const std::vector<QueuedEntry>& entries) {
        dues.clear();
        for (const auto& queued : entries) dues.push_back(queued.dueAtMs);
    });
    queue.trigger(
        timer("Minus", -5, {group("G", true, true)}), [](const TriggerOutcome&) {}, 1'000);
    // The start entry still falls due at the next pass. Only the stop entry takes the -5, and a
    // negative counter has no time to fire at.
    EXPECT_EQ(dues, (std::vector<std::optional<std::int64_t>>{1'000, std::nullopt}));
}

}  // namespace
}  // namespace vyrn::automation
