// The real binary killed with SIGKILL at random moments while a client saves rule groups, timers,
// schedules and settings and makes backups. After every kill the database passes its integrity
// check, the program starts again, every save whose answer reached the client is there in full,
// and no group, timer or schedule is there in part.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"
#include "support/program_against_sim.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Read access to a database the program left behind.
class Database {
public:
    // The default flags leave out SQLITE_OPEN_CREATE, so a missing database is a failure and not a
    // new, empty file. Write access lets SQLite roll back or recover a journal the kill left
    // behind.
    explicit Database(const fs::path& file, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, which is why the message
            // can be read here and the destructor still closes it.
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
        }
    }
    ~Database() { sqlite3_close(db_); }
    // The handle is closed once, by its one owner; a copy would close it a second time.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            // A failed query returns an empty list besides the recorded failure, so the caller's
            // comparisons go on without a crash.
            return values;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto text = sqlite3_column_text(statement, 0);
            // The text is copied at once, because SQLite's pointer is valid only until the next
            // step or the finalize. NULL becomes an empty string.
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return values;
    }
    // Name -> number of rows, for a grouping query of two columns.
    std::map<std::string, int> counts(const std::string& sql) {
        std::map<std::string, int> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            out[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = sqlite3_column_int(statement, 1);
        }
        sqlite3_finalize(statement);
        return out;
    }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << error;
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

// What the client was told was saved.
struct Acknowledged {
    // Guards the fields below, which the client thread writes and checkDatabase reads.
    std::mutex mutex;
    std::set<std::string> groups, timers, schedules;
    int backups = 0;           // backups the client saw reported made
    int maxRecentActions = 0;  // the last value an answer confirmed; later ones may be stored too
    // The highest value sent, answered or not; it is the upper bound for what the database may
    // hold.
    int lastTried = 0;
};

// The client picks a kind by casting a number from 0 to 4, so a new kind also needs the modulus in
// the test changed.
enum class Kind { Group, Timer, Schedule, Setting, Backup };

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        vms_sim::SimOptions options;
        options.version = "6.2.0";
        sim_ = std::make_unique<vms_sim::VmsSimulator>(options);
        ASSERT_TRUE(sim_->start().ok());
        for (const char* comment : {"Door", "Light", "Siren"}) {
            auto id = sim_->addRule(Json{{"event", {{"type", "generic"}}},
                                         {"action", {{"type", "desktopNotification"}}},
                                         {"enabled", true},
                                         {"comment", comment}});
            ASSERT_TRUE(id);
            // The order matters to groupForm, which enables the first and third rule and leaves
            // the second disabled.
            ruleIds_.push_back(*id);
        }
        program_ = std::make_unique<ProgramAgainstSim>(VYRN_BINARY, *sim_);
        port_ = program_->port();
    }

    // Returns null after recording the failure, so the caller has to test the pointer.
    std::unique_ptr<Process> startProgram() {
        auto process = program_->start();
        EXPECT_NE(process, nullptr) << "the program did not start";
        return process;
    }

    HttpResponse post(const std::string& target, const std::string& body) {
        return httpRequest(port_, "POST", target, body,
                           {{"Cookie", cookie_}, {"Content-Type", "application/x-www-form-urlencoded"}}, 10s);
    }

    // Includes three rules and enables two of them. Each included rule is one row of the group,
    // which is where checkDatabase gets its count of 3.
    std::string groupForm(const std::string& name) const {
        return "profile_name=" + name + "&profile_name_old=&rule_include=" + ruleIds_[0] +
               "&rule_enable=" + ruleIds_[0] + "&rule_include=" + ruleIds_[1] + "&rule_include=" + ruleIds_[2] +
               "&rule_enable=" + ruleIds_[2];
    }

    // One save of the given kind; the answer tells whether it reached the client as a success.
    void saveOnce(Kind kind, int n) {
        std::string name = std::to_string(n);
        switch (kind) {
            case Kind::Group:
                // Recorded only once the answer is in. A save that was committed but whose answer
                // the kill cut off is not recorded, so the database may hold more than this set,
                // never less.
                if (post("/profiles.html", groupForm("G" + name)).status == 200) {
                    std::lock_guard lock(acknowledged_.mutex);
                    acknowledged_.groups.insert("G" + name);
                }
                return;
            case Kind::Timer:
                // The timer names a start and a stop group, which gives the two timerRuleGroup
                // rows checkDatabase expects.
                if (post("/timers.html", "timer_name=T" + name + "&sec=30&timer_start=GA&timer_stop=GB").status ==
                    200) {
                    std::lock_guard lock(acknowledged_.mutex);
                    acknowledged_.timers.insert("T" + name);
                }
                return;
            case Kind::Schedule:
                // In a form '+' is a space, so the cron string is "0 8 * * *", daily at 08:00. The
                // two included groups give two scheduleTarget rows. Success is a redirect here,
                // not a 200.
                if (post("/schedule.html",
                         "schedule_name=S" + name + "&cron_string=0+8+*+*+*&schedule_include=GA&schedule_include=GB")
                        .status == 302) {
                    std::lock_guard lock(acknowledged_.mutex);
                    acknowledged_.schedules.insert("S" + name);
                }
                return;
            case Kind::Setting: {
                {
                    // Noted before the request goes out: a value may be stored although the kill
                    // swallows its answer, and it must still lie within the upper bound. The inner
                    // block releases the lock before the request.
                    std::lock_guard lock(acknowledged_.mutex);
                    acknowledged_.lastTried = n;
                }
                auto answer = post("/logging-config.html", "recentActionsLogging=true&maxRecentActions=" + name);
                if (answer.status == 302 || answer.status == 200) {
                    std::lock_guard lock(acknowledged_.mutex);
                    acknowledged_.maxRecentActions = n;
                }
                return;
            }
            case Kind::Backup: {
                auto answer = post("/status.html", "backup=backup");
                // The status alone is not taken as success; the page must also say that the backup
                // was made.
                if (answer.status == 200 &&
                    answer.body.find("Database backup created successfully") != std::string::npos) {
                    std::lock_guard lock(acknowledged_.mutex);
                    ++acknowledged_.backups;
                }
                return;
            }
        }
    }

    // What a kill left behind: an intact database, every acknowledged save in full, nothing in part.
    void checkDatabase(int round) {
        // Names the round in every failure below. The program must be dead and the client joined
        // before this runs, or saves could still change the database or the record.
        SCOPED_TRACE("round " + std::to_string(round));
        Database db(program_->sandbox().path("var/nxrules.db"));
        EXPECT_EQ(db.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        auto groups = db.counts("SELECT profileID, count(*) FROM profile WHERE profileID LIKE 'G%' GROUP BY profileID");
        // A timer is one row in timer plus its rows in timerRuleGroup, and a schedule is split the
        // same way. Counting both tables shows whether a kill separated them.
        auto timers = db.counts("SELECT timerId, count(*) FROM timerRuleGroup GROUP BY timerId");
        auto timerRows = db.counts("SELECT timerId, count(*) FROM timer GROUP BY timerId");
        auto schedules = db.counts("SELECT scheduleId, count(*) FROM scheduleTarget GROUP BY scheduleId");
        auto scheduleRows = db.counts("SELECT scheduleId, count(*) FROM schedule GROUP BY scheduleId");
        for (const auto& [name, rows] : groups) EXPECT_EQ(rows, 3) << "group " << name;
        for (const auto& [name, rows] : timerRows) {
            EXPECT_EQ(rows, 1) << "timer " << name;
            // A timer without any group rows is missing from the map; operator[] then yields 0,
            // which fails against 2 instead of throwing.
            EXPECT_EQ(timers[name], 2) << "timer " << name;
        }
        for (const auto& [name, rows] : scheduleRows) {
            EXPECT_EQ(rows, 1) << "schedule " << name;
            EXPECT_EQ(schedules[name], 2) << "schedule " << name;
        }
        std::lock_guard lock(acknowledged_.mutex);
        // Presence is enough here, since the loops above have already checked the row counts of
        // every name found.
        for (const auto& name : acknowledged_.groups) EXPECT_EQ(groups.count(name), 1u) << "lost group " << name;
        for (const auto& name : acknowledged_.timers) EXPECT_EQ(timerRows.count(name), 1u) << "lost timer " << name;
        for (const auto& name : acknowledged_.schedules) {
            EXPECT_EQ(scheduleRows.count(name), 1u) << "lost schedule " << name;
        }
        auto stored = db.column("SELECT value FROM settings WHERE key = 'maxRecentActions'");
        // Until a setting has been acknowledged nothing is demanded of the stored value, not even
        // that it exists.
        if (acknowledged_.maxRecentActions > 0) {
            ASSERT_EQ(stored.size(), 1u);
            int value = std::atoi(stored[0].c_str());
            // With 3005 acknowledged and 3006 sent but unanswered, both 3005 and 3006 are right. A
            // lower value would be a lost save.
            EXPECT_GE(value, acknowledged_.maxRecentActions);
            EXPECT_LE(value, acknowledged_.lastTried);
        }
        std::size_t backups = 0;
        for (const auto& entry : fs::directory_iterator(program_->sandbox().path("var/backup"))) {
            // Side files such as ".db-wal" or ".db-journal" have another extension and are not
            // opened as databases.
            if (entry.path().extension() != ".db") continue;
            ++backups;
            Database backup(entry.path());
            EXPECT_EQ(backup.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << entry.path();
        }
        // Backups are named by the second they are made in, so two in one second are one file.
        if (acknowledged_.backups > 0) {
            EXPECT_GE(backups, 1u);
        }
    }

    // Declared before program_, which is built from it, so the simulator is destroyed after the
    // program's wrapper.
    std::unique_ptr<vms_sim::VmsSimulator> sim_;
    std::unique_ptr<ProgramAgainstSim> program_;
    std::vector<std::string> ruleIds_;
    int port_ = 0;
    std::string cookie_;
    Acknowledged acknowledged_;
};

TEST_F(CrashConsistency, KilledDuringSavesAndBackupsLosesNothingAcknowledged) {
    const char* roundsText = std::getenv("VYRN_CRASH_ROUNDS");
    // The environment sets the number of rounds; text that isn't a number gives 0, and the last
    // check then fails because nothing was saved.
    const int rounds = roundsText ? std::atoi(roundsText) : 100;
    // The fixed seed repeats the same delays in every run, though what the program is doing at
    // each kill still varies.
    std::mt19937 random(20261214);

    auto program = startProgram();
    ASSERT_NE(program, nullptr);
    // One login serves the whole test: no later round logs in again, so the cookie is used across
    // all restarts.
    cookie_ = program_->logIn();
    ASSERT_FALSE(cookie_.empty());
    // The rule table, and the two groups the timers and schedules name.
    ASSERT_EQ(httpRequest(port_, "GET", "/profiles.html?new", {}, {{"Cookie", cookie_}}).status, 200);
    // Posted directly, not through saveOnce, so these two groups are not in the acknowledged set.
    // They must exist before the first timer or schedule names them.
    ASSERT_EQ(post("/profiles.html", groupForm("GA")).status, 200);
    ASSERT_EQ(post("/profiles.html", groupForm("GB")).status, 200);

    // A plain int is enough: only the client thread changes it, and it is read after the last
    // join.
    int saves = 0;
    // Stops after the first failed round, so no later round overwrites the database that failed.
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        if (!program) program = startProgram();
        ASSERT_NE(program, nullptr);
        std::atomic<bool> stop = false;
        std::thread client([&, round] {
            std::mt19937 pick(static_cast<unsigned>(round));
            for (int i = 0; !stop; ++i) {
                // Names and settings must grow from save to save. Round 3 starts at 3001, so its
                // fifth save is 3005; the scheme holds while a round makes at most 1000 saves.
                saveOnce(static_cast<Kind>(pick() % 5), round * 1000 + i + 1);
                ++saves;
            }
        });
        // The kill comes 20 to 419 ms after the client starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 400));
        // SIGKILL can't be caught, so the program gets no chance to finish a write or close the
        // database.
        program->signal(SIGKILL);
        // Expects 128 + 9 = 137. It is EXPECT and not ASSERT because returning here would destroy
        // a joinable thread, which terminates the test process.
        EXPECT_EQ(program->waitExit(10s), 128 + SIGKILL);
        // Set after the kill, so that the client is still saving when the kill lands.
        stop = true;
        // The join comes before the check, so the last answer has been recorded and nobody writes
        // to the record any more.
        client.join();
        program.reset();
        checkDatabase(round);
    }
    program = startProgram();  // and it still starts after the last kill
    EXPECT_TRUE(canConnect(port_));
    std::lock_guard lock(acknowledged_.mutex);
    RecordProperty("saves", saves);
    std::printf("%d rounds, %d saves tried; acknowledged: %zu groups, %zu timers, %zu schedules, %d backups\n", rounds,
                saves, acknowledged_.groups.size(), acknowledged_.timers.size(), acknowledged_.schedules.size(),
                acknowledged_.backups);
    // Guards against an empty success: if no save was ever acknowledged, the checks in the rounds
    // had nothing to find lost.
    EXPECT_GT(acknowledged_.groups.size() + acknowledged_.timers.size() + acknowledged_.schedules.size(), 0u);
}

}  // namespace
}  // namespace vyrn::test
