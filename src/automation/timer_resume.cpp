#include "automation/timer_resume.hpp"

#include <algorithm>

namespace vyrn::automation {

namespace {

constexpr std::int64_t kPassMs = 1000;

QueuedEntry queuedEntryOf(const db::StoredTimerEntry& stored) {
    return {{stored.Counter, stored.RuleID, stored.TimerId, stored.Retrigger}, stored.DueAtMs};
}

}  // namespace

std::vector<db::StoredTimerEntry> storedEntriesOf(const std::vector<QueuedEntry>& entries) {
    std::vector<db::StoredTimerEntry> stored;
    stored.reserve(entries.size());
    for (const auto& [rule, due] : entries) {
        stored.push_back({rule.RuleID, rule.TimerId, rule.Retrigger, due, rule.Counter});
    }
    return stored;
}

ResumePlan planResume(const std::vector<db::StoredTimerEntry>& stored, std::int64_t nowMs) {
    ResumePlan plan;
    for (const auto& row : stored) {
        QueuedEntry entry = queuedEntryOf(row);
        if (entry.dueAtMs && *entry.dueAtMs <= nowMs) {
            plan.overdue.push_back(std::move(entry));
            continue;
        }
        if (entry.dueAtMs) {
            // The loop's k-th pass comes k seconds from now and fires a counter of k - 1: the pass
            // nearest the time, so an entry fires within half a second of it, never at once.
            const std::int64_t passes = std::max<std::int64_t>(1, (*entry.dueAtMs - nowMs + kPassMs / 2) / kPassMs);
            entry.rule.Counter = passes - 1;
        }
        plan.pending.push_back(std::move(entry));
    }
    // Reversed first, so that the stable sort keeps the later queue place ahead among equals.
    std::reverse(plan.overdue.begin(), plan.overdue.end());
    std::stable_sort(plan.overdue.begin(), plan.overdue.end(),
                     [](const QueuedEntry& a, const QueuedEntry& b) { return *a.dueAtMs < *b.dueAtMs; });
    return plan;
}

}  // namespace vyrn::automation
