// The cron scheduler: one entry per loaded schedule, a thread that sleeps until the earliest entry
// is due, and a thread of its own for every firing, so a slow VMS never delays another schedule.
//
// The wall clock may be stepped while the scheduler sleeps; it looks again at least once a minute
// and handles steps as the system cron daemon does. A step forward fires each entry that fell due
// in the skipped time once, unless it is more than three hours: a correction of the clock, after
// which entries simply wait for their next time. A step back of up to three hours does not repeat
// an expression of fixed times of day; the others follow the clock. A longer step back counts as a
// correction and every entry follows the clock.
//
// Once the shutdown token it was started with is cancelled it takes no firing; stop() then joins
// the firings under way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/cron_expression.hpp"
#include "automation/cron_run_times.hpp"
#include "db/database.hpp"
#include "platform/clock.hpp"
#include "platform/sync.hpp"

namespace vyrn::automation {

class CronScheduler {
public:
    // What a due entry runs, on a thread of its own, with the schedule's id.
    using Job = std::function<void(const std::string& scheduleId)>;
    // Told when a firing's thread starts, with the time it was due; for measurements.
    using FiringObserver = std::function<void(const std::string& scheduleId, WallTime due)>;

    struct Entry {
        std::int64_t id = 0;  // numbered from 1 in the order entries are added, over all loads
        std::string scheduleId;
        CronExpression expression;
        std::optional<WallTime> next;  // none when the expression no longer fires
    };

    CronScheduler(const platform::Clock& clock, Job job);
    ~CronScheduler();
    CronScheduler(const CronScheduler&) = delete;
    CronScheduler& operator=(const CronScheduler&) = delete;

    // Starts the waiting thread. Entries may be replaced before and after. With a shutdown token,
    // no firing starts once it is cancelled, whatever falls due before stop().
    void start();
    void start(const platform::CancelToken& shutdown);
    // Ends the waiting thread, then joins it and every firing still running (they may be waiting
    // for the VMS). Nothing fires afterwards.
    void stop();

    // Drops every entry and adds one per schedule, at once: the waiting thread never sees half of
    // a load. A schedule loaded before with the same expression keeps the next time it had, which
    // the thread worked out from the last instant it handled: a firing due at the moment of the
    // load and not yet started still fires. A new or changed schedule fires after the present
    // moment. Returns the new entries with their ids and next times, in the order given.
    using Schedules = std::vector<std::pair<std::string, CronExpression>>;
    std::vector<Entry> replaceEntries(const Schedules& schedules);
    // Replaces the entries with the schedules `read` gives, as replaceEntries does, while no other
    // reload reads: of two reloads at once (two schedule pages saved together), the older read
    // never replaces the newer.
    std::vector<Entry> reload(const std::function<Schedules()>& read);
    std::vector<Entry> entries() const;

    // Blocks until no firing is running, or the timeout (real time) ran out; true when none is.
    bool waitIdle(std::chrono::milliseconds timeout);
    void observeFirings(FiringObserver observer);

private:
    struct Firing {
        std::thread thread;
        bool done = false;
    };

    void loop();
    // Under mutex_: fires what is due at `now` and moves those entries on; handles clock steps.
    void fireDue(WallTime now);
    void launch(const std::string& scheduleId, WallTime due);
    void reapFinished();  // under mutex_

    const platform::Clock& clock_;
    const Job job_;
    const platform::CancelToken* shutdown_ = nullptr;  // set by start() before the thread runs
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    FiringObserver observer_;
    std::int64_t lastId_ = 0;
    std::optional<WallTime> lastSeen_;  // the wall clock when the thread last looked
    bool stop_ = false;
    bool reloaded_ = false;  // entries replaced since the thread last looked
    std::list<Firing> firings_;
    std::condition_variable firingsChanged_;
    std::thread thread_;
    std::mutex reloads_;  // one reload at a time, held across its read
};

// Reads every schedule stored in `database` and registers them in place of the loaded ones
// (CronScheduler::reload). An expression the syntax refuses is logged ("Invalid cron string") and
// gets no entry. With debug on, the run-time self-test writes its DEBUG records first.
void loadSchedulesFromDatabase(db::Database& database, CronScheduler& scheduler);

}  // namespace vyrn::automation
