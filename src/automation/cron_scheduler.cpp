#include "automation/cron_scheduler.hpp"

#include <algorithm>
#include <tuple>

#include "db/schedules.hpp"
#include "db/system_status.hpp"
#include "platform/log.hpp"
#include "platform/time_text.hpp"

namespace vyrn::automation {

namespace {

using std::chrono::hours;

// A longer step of the wall clock is a correction of it, not a change of daylight saving time.
constexpr auto kClockCorrection = hours(3);
// The thread looks at the wall clock at least this often, to notice steps while it sleeps.
constexpr auto kLongestSleep = std::chrono::minutes(1);

}  // namespace

CronScheduler::CronScheduler(const platform::Clock& clock, Job job) : clock_(clock), job_(std::move(job)) {}

CronScheduler::~CronScheduler() { stop(); }

void CronScheduler::start() {
    thread_ = std::thread([this] { loop(); });
}

void CronScheduler::start(const platform::CancelToken& shutdown) {
    shutdown_ = &shutdown;
    start();
}

void CronScheduler::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::list<Firing> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(firings_);
    }
    for (auto& firing : running) {
        if (firing.thread.joinable()) firing.thread.join();
    }
}

std::vector<CronScheduler::Entry> CronScheduler::replaceEntries(const Schedules& schedules) {
    const WallTime now = clock_.wallNow();
    std::vector<Entry> added;
    added.reserve(schedules.size());
    for (const auto& [scheduleId, expression] : schedules) {
        added.push_back({0, scheduleId, expression, nextFiring(expression, zoneOf(expression), now)});
    }
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : added) {
            entry.id = ++lastId_;
            auto loaded = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& old) {
                return old.scheduleId == entry.scheduleId && old.expression == entry.expression;
            });
            if (loaded != entries_.end()) entry.next = loaded->next;
        }
        entries_ = added;
        reloaded_ = true;
    }
    changed_.notify_all();
    return added;
}

std::vector<CronScheduler::Entry> CronScheduler::reload(const std::function<Schedules()>& read) {
    std::lock_guard lock(reloads_);
    return replaceEntries(read());
}

std::vector<CronScheduler::Entry> CronScheduler::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool CronScheduler::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return firingsChanged_.wait_for(lock, timeout, [&] {
        return std::all_of(firings_.begin(), firings_.end(), [](const Firing& f) { return f.done; });
    });
}

void CronScheduler::observeFirings(FiringObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void CronScheduler::loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        reloaded_ = false;
        fireDue(clock_.wallNow());
        reapFinished();
        std::optional<WallTime> earliest;
        for (const auto& entry : entries_) {
            if (entry.next && (!earliest || *entry.next < *earliest)) earliest = entry.next;
        }
        // The wait runs on the steady clock; the wall clock's distance to the earliest entry gives
        // its length, and the wall clock decides after waking.
        auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(kLongestSleep);
        if (earliest) sleep = std::clamp(std::chrono::nanoseconds(*earliest - clock_.wallNow()), {}, sleep);
        clock_.waitUntil(lock, changed_, clock_.steadyNow() + sleep, [&] {
            const WallTime wall = clock_.wallNow();
            return stop_ || reloaded_ || (earliest && wall >= *earliest) || (lastSeen_ && wall < *lastSeen_);
        });
    }
}

void CronScheduler::fireDue(WallTime now) {
    if (lastSeen_ && now < *lastSeen_) {
        // The clock went back: entries follow it, except that a short step back does not repeat a
        // fixed time of day that has already fired.
        const bool correction = *lastSeen_ - now > kClockCorrection;
        for (auto& entry : entries_) {
            if (correction || !entry.expression.fixedTimeOfDay) {
                entry.next = nextFiring(entry.expression, zoneOf(entry.expression), now);
            }
        }
    }
    lastSeen_ = now;
    // Once the shutdown has begun, what falls due passes: the engines the firings would use are
    // stopping, and the database closes after the firings under way.
    const bool shuttingDown = shutdown_ && shutdown_->cancelled();
    std::vector<Entry*> fired;
    for (auto& entry : entries_) {
        if (!entry.next || *entry.next > now) continue;
        const WallTime due = *entry.next;
        // Due this long ago, the clock was corrected forward (or the machine slept): the firing
        // is not made up.
        if (now - due <= kClockCorrection && !shuttingDown) launch(entry.scheduleId, due);
        fired.push_back(&entry);
    }
    // Every firing is under way before the next times are worked out.
    for (Entry* entry : fired) entry->next = nextFiring(entry->expression, zoneOf(entry->expression), now);
}

void CronScheduler::launch(const std::string& scheduleId, WallTime due) {
    Firing& firing = firings_.emplace_back();
    FiringObserver observer = observer_;
    firing.thread = std::thread([this, &firing, scheduleId, due, observer] {
        if (observer) observer(scheduleId, due);
        try {
            job_(scheduleId);
        } catch (const std::exception& error) {
            // The database closed under a firing at shutdown, or worse: the scheduler goes on.
            platform::logError("Schedule firing failed", {{"scheduleId", scheduleId}, {"err", error.what()}});
        }
        {
            std::lock_guard lock(mutex_);
            firing.done = true;
        }
        firingsChanged_.notify_all();
    });
}

void CronScheduler::reapFinished() {
    for (auto it = firings_.begin(); it != firings_.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = firings_.erase(it);
    }
}

namespace {

// "72h0m0s", "30m0s": a duration as the log writes them.
std::string durationText(std::chrono::seconds duration) {
    const auto total = duration.count();
    const auto magnitude = total < 0 ? -total : total;
    std::string text = total < 0 ? "-" : "";
    if (magnitude >= 3600) text += std::to_string(magnitude / 3600) + "h";
    if (magnitude >= 60) text += std::to_string(magnitude % 3600 / 60) + "m";
    return text + std::to_string(magnitude % 60) + "s";
}

// The records of the run-time self-test written at every load while debug is on.
void testScheduledTimeCalculation() {
    platform::logDebug("Testing scheduled time calculation");
    auto text = [](const platform::Result<WallTime>& time) {
        return time ? platform::localTimestamp(*time) : "error: " + time.error().text();
    };
    auto daily = NextCronRun("0 9 * * *");
    auto dailyNow = ScheduledTime("0 9 * * *", 0);
    platform::logDebug("Daily 9 AM, skip 0", {{"nextRun", text(daily)},
                                              {"scheduledTime", text(dailyNow)},
                                              {"same", daily && dailyNow && *daily == *dailyNow}});
    for (auto [label, expression, skip] :
         {std::tuple{"Daily 9 AM, skip 3", "0 9 * * *", 3}, std::tuple{"Every 15 min, skip 2", "*/15 * * * *", 2}}) {
        auto next = NextCronRun(expression);
        auto scheduled = ScheduledTime(expression, skip);
        std::string difference;
        if (next && scheduled) {
            difference = durationText(std::chrono::duration_cast<std::chrono::seconds>(*scheduled - *next));
        }
        platform::logDebug(label,
                           {{"nextRun", text(next)}, {"scheduledTime", text(scheduled)}, {"difference", difference}});
    }
}

}  // namespace

void loadSchedulesFromDatabase(db::Database& database, CronScheduler& scheduler) {
    auto loaded = scheduler.reload([&database] {
        if (db::isDebugEnabled(database)) testScheduledTimeCalculation();
        CronScheduler::Schedules valid;
        for (const auto& schedule : db::getSchedules(database)) {
            auto expression = parseCronExpression(schedule.CronString);
            if (!expression) {
                platform::logError("Invalid cron string", {{"scheduleId", schedule.ScheduleId},
                                                           {"cronString", schedule.CronString},
                                                           {"err", expression.error().text()}});
                continue;
            }
            valid.emplace_back(schedule.ScheduleId, std::move(*expression));
        }
        return valid;
    });
    for (const auto& entry : loaded) {
        platform::logDebug("Schedule added to scheduler",
                           {{"scheduleId", entry.scheduleId},
                            {"nextRun", entry.next ? platform::localTimestamp(*entry.next) : std::string("never")},
                            {"entryID", entry.id}});
    }
}

}  // namespace vyrn::automation
