// The split of the stored timer queue at start-up, on given times: what is overdue, in the order
// the loop fires it, and the counters of what still counts down.
#include "automation/timer_resume.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::automation {
namespace {

// The due times in the cases are offsets from this fixed moment, so the results rest on the
// differences alone and not on the machine's clock.
constexpr std::int64_t kNow = 1'900'000'000'000;

// dueIn is in milliseconds from kNow, negative for the past. Without it the entry has no due time,
// as for one that never fires, and only then does the stored counter reach the plan.
db::StoredTimerEntry stored(std::string ruleId, std::string timerId, std::optional<std::int64_t> dueIn,
                            std::int64_t counter = 0) {
    std::optional<std::int64_t> due;
    if (dueIn) due = kNow + *dueIn;
    return {std::move(ruleId), std::move(timerId), true, due, counter};
}

std::vector<std::string> names(const std::vector<QueuedEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.rule.TimerId + ":" + entry.rule.RuleID);
    return out;
}

std::vector<std::int64_t> counters(const std::vector<QueuedEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& entry : entries) out.push_back(entry.rule.Counter);
    return out;
}

struct ResumeCase {
    // Shown in failure messages through PrintTo. The test names are made from the index instead,
    // since gtest allows no spaces or punctuation in them.
    const char* name;
    std::vector<db::StoredTimerEntry> stored;
    std::vector<std::string> overdue;  // in firing order
    std::vector<std::string> pending;  // in queue order
    // One counter for each pending entry, in the same order.
    std::vector<std::int64_t> pendingCounters;
};

// gtest finds this overload by the argument's namespace and prints the case by its name. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class PlanResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(PlanResume, SplitsAtNow) {
    const auto& c = GetParam();
    ResumePlan plan = planResume(c.stored, kNow);
    EXPECT_EQ(names(plan.overdue), c.overdue);
    EXPECT_EQ(names(plan.pending), c.pending);
    EXPECT_EQ(counters(plan.pending), c.pendingCounters);
    // Reading the time without a check relies on every overdue entry having one; entries without a
    // due time belong in pending.
    for (const auto& entry : plan.overdue) EXPECT_LE(*entry.dueAtMs, kNow) << "kept its time";
}

// A pending counter is the time left rounded to whole seconds, less one and at least 0, because a
// counter of n fires on pass n + 1. So 14'300 ms gives 14 - 1 = 13, 14'500 ms gives 15 - 1 = 14,
// and 1 ms gives 0. The stored 20 of the first stop entry plays no part. The entry without a due
// time keeps its -4 and its place in the queue.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanResume,
    ::testing::Values(ResumeCase{"nothing stored", {}, {}, {}, {}},
                      ResumeCase{"a stop still counting down: its counter from the time left",
                                 {stored("Night_stop", "Hall", 15'000, 20)},
                                 {},
                                 {"Hall:Night_stop"},
                                 {14}},
                      ResumeCase{"part of a second left: the nearest pass, the first at the earliest",
                                 {stored("A", "T", 14'300), stored("B", "T", 14'500), stored("C", "T", 1),
                                  stored("D", "T", 1'499), stored("E", "T", 1'500)},
                                 {},
                                 {"T:A", "T:B", "T:C", "T:D", "T:E"},
                                 {13, 14, 0, 0, 1}},
                      ResumeCase{"due exactly now and long past: overdue, the earliest first",
                                 {stored("Late_stop", "B", -3'600'000), stored("Now_stop", "A", 0),
                                  stored("Early_stop", "C", -7'200'000)},
                                 {"C:Early_stop", "B:Late_stop", "A:Now_stop"},
                                 {},
                                 {}},
                      ResumeCase{"due together: the last in the queue first, as one pass fires them",
                                 {stored("A", "Zero", -5'000), stored("A_stop", "Zero", -5'000),
                                  stored("B", "Zero", -5'000), stored("B_stop", "Zero", -5'000)},
                                 {"Zero:B_stop", "Zero:B", "Zero:A_stop", "Zero:A"},
                                 {},
                                 {}},
                      ResumeCase{"an entry that never fires stays as it was, neither overdue nor counted",
                                 {stored("Day", "", std::nullopt, -4), stored("Night", "Hall", -1'000),
                                  stored("Night_stop", "Hall", 9'000)},
                                 {"Hall:Night"},
                                 {":Day", "Hall:Night_stop"},
                                 {-4, 8}}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vyrn::automation
