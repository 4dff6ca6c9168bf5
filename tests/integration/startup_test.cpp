// Start-up, serving and shutdown of the real binary, each case in a sandbox of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace vyrn::test {
namespace {

namespace fs = std::filesystem;

// A key seed of the installation's form, so sealed settings are reproducible.
const std::string kKeySeed = "0badc0de-1234-5678-9abc-def0123456";
// The test compares this with the file byte for byte, so the two-space indent and the missing
// final line break both count. The port is a JSON string; a bare number is refused at start, as
// the "port as number" case shows.
const std::string kDefaultConfig = "{\n  \"Port\": \"8080\"\n}";
const std::string kPortMalformed =
    "Something's really wrong with the port number in config.json. Please check the settings.";
const std::string kPortUnavailable = "Configured port is not available - application will not start";

// How a record's message appears in a log line: quoted when it holds a space.
std::string msg(const std::string& text) {
    // Only a space brings the quotes: "Version" gives msg=Version, while "Database connection
    // closed" gives msg="Database connection closed". Quotes or backslashes inside the text are
    // copied unescaped, so pass plain words.
    return text.find(' ') == std::string::npos ? "msg=" + text : "msg=\"" + text + "\"";
}

// The extra members are pasted in raw behind the port, so they must start with a comma and be
// valid JSON themselves: port 8080 with `, "debug": "true"` gives `{"Port": "8080", "debug":
// "true"}`.
std::string configWithPort(int port, const std::string& moreMembers = "") {
    return "{\"Port\": \"" + std::to_string(port) + "\"" + moreMembers + "}";
}

ProcessOptions withSeed(std::vector<std::string> args = {}) {
    ProcessOptions options;
    options.args = std::move(args);
    // With the seed fixed, a second start in the same sandbox works with the same key as the
    // first, which the test that runs the program twice over one database needs.
    options.env["VYRNUUID"] = kKeySeed;
    return options;
}

// Read access to a database the program left behind.
class Database {
public:
    // Without SQLITE_OPEN_CREATE a missing file is reported instead of being replaced by a new
    // empty database. It is opened for writing because one test also inserts and updates rows
    // through it. ASSERT macros cannot be used in a constructor, hence ADD_FAILURE, after which
    // the test goes on.
    explicit Database(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
        }
    }
    // sqlite3_close refuses to close while a prepared statement is open, so rows() finalizes its
    // statement before it returns.
    ~Database() { sqlite3_close(db_); }

    // Every row of a query, each column as text (NULL as empty text).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* statement = nullptr;
        // SQLite compiles just the first statement of the text, so pass one statement per call. If
        // this fails the statement stays null and there is nothing to finalize.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return result;
        }
        // A statement that yields no rows, such as an INSERT or UPDATE, does its work in the first
        // step and leaves the result empty. Whatever is not a row ends the loop, an error
        // included.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The pointer belongs to SQLite and is valid only until the next step, so the text
                // is copied into the row at once. It is null for NULL, from which a std::string
                // must not be built.
                auto text = sqlite3_column_text(statement, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            result.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// Waits until the server says it serves; the output is in the failure message otherwise.
void expectServing(Process& process, int port, const std::string& bindHost = "127.0.0.1") {
    // An ASSERT in this helper leaves the helper only; the calling test carries on with its next
    // line. The message speaks of starting, so the port is probed as well before a test sends
    // requests.
    ASSERT_TRUE(process.waitForOutput("Server starting", 20s)) << process.stdoutText() << process.stderrText();
    // bindHost is the address the log is expected to name, not the one the test connects to; the
    // tests with debug on pass a different one.
    EXPECT_NE(process.stdoutText().find("address=http://" + bindHost + ":" + std::to_string(port)), std::string::npos)
        << process.stdoutText();
    ASSERT_TRUE(waitForPort(port)) << process.stdoutText();
}

// Plain-text error bodies may end in a line break.
std::string withoutFinalNewline(std::string text) {
    // At most one line break goes, so a body ending in two keeps the first. The empty check comes
    // first because back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Each text appears in the log after the one before it.
void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t from = 0;
    for (const auto& text : texts) {
        // The search resumes behind the previous match, so a text listed twice must occur twice:
        // in "a b a" the list {"a", "a"} matches at 0 and then, from offset 1, at 4. Other records
        // may lie between the texts.
        auto at = log.find(text, from);
        // This has to stop the loop, as adding a length to npos would wrap round to a meaningless
        // offset.
        ASSERT_NE(at, std::string::npos) << "missing after offset " << from << ": " << text << "\n" << log;
        from = at + text.size();
    }
}

TEST(Startup, FirstStartCreatesConfigAndDatabase) {
    Sandbox sandbox(VYRN_BINARY);
    ProcessOptions options;
    options.env["VYRNUUID"] = std::nullopt;  // the seed is then made once and kept in etc/
    Process process(sandbox.executable(), options);

    // The default port may be taken on this machine; the files are made before the port check.
    if (process.waitForOutput("Server starting", 20s)) {
        EXPECT_NE(process.stdoutText().find("address=http://127.0.0.1:8080"), std::string::npos);
        process.signal(SIGTERM);
        EXPECT_EQ(process.waitExit(), 0) << process.stdoutText();
    } else {
        // Not serving is accepted for one reason only: the exit status must be 1 and the log must
        // name the unavailable port. A start that fails for another reason lacks that text and
        // fails the test.
        EXPECT_EQ(process.waitExit(), 1) << process.stdoutText() << process.stderrText();
        EXPECT_NE(process.stdoutText().find(kPortUnavailable), std::string::npos) << process.stdoutText();
    }

    for (const char* dir : {"etc", "var", "var/backup"}) EXPECT_TRUE(fs::is_directory(sandbox.path(dir))) << dir;
    EXPECT_EQ(sandbox.readFile("etc/config.json"), kDefaultConfig);
    struct stat seed {};
    ASSERT_EQ(::stat(sandbox.path("etc/key-seed").c_str(), &seed), 0);
    // The mask drops the file type bits that st_mode also holds. What remains must be exactly read
    // and write for the owner, nothing for group or others.
    EXPECT_EQ(seed.st_mode & 0777, 0600u);

    Database db(sandbox.path("var/nxrules.db"));
    // WAL mode is recorded in the database file itself, so this new connection sees what the
    // program chose. The other modes are not kept that way.
    EXPECT_EQ(db.rows("PRAGMA journal_mode"), (std::vector<std::vector<std::string>>{{"wal"}}));
    std::set<std::string> tables;
    // Tables whose names start with sqlite_ are SQLite's own and left out. The comparison below is
    // of whole sets, so an added table fails it just as a missing one does.
    for (auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
        tables.insert(row[0]);
    }
    EXPECT_EQ(tables,
              (std::set<std::string>{"profile", "profileState", "settings", "servers", "rule", "ruleSync", "lists",
                                     "timer", "timerRuleGroup", "schedule", "scheduleTarget", "timerQueue"}));
    std::map<std::string, std::string> settings;
    // Indexing the map with a key the table lacks gives an empty string, so a missing setting
    // shows up as a failed comparison below.
    for (auto& row : db.rows("SELECT key, value FROM settings")) settings[row[0]] = row[1];
    EXPECT_EQ(settings["Username"], "admin");
    EXPECT_EQ(settings["Port"], "8080");
    EXPECT_EQ(settings["debug"], "false");
    // The seed was made during this run, so the sealed text cannot be known beforehand and only
    // its length is compared.
    EXPECT_EQ(settings["Password"].size(), 40u) << "an empty password is stored sealed";
}

// signalName is the text the log gives for the first signal. A second signal does not change it:
// TermThenInt still expects "terminated".
struct ShutdownCase {
    const char* name;
    int first;
    const char* signalName;
    int second;  // 0: none; else sent once shutdown has begun
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShutdownCase. Without it a failing case would print the struct as raw bytes.
void PrintTo(const ShutdownCase& c, std::ostream* out) { *out << c.name; }

class Shutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(Shutdown, LogsEachStepAndExitsZero) {
    const auto& c = GetParam();
    Sandbox sandbox(VYRN_BINARY);
    int port = freePort();
    sandbox.writeFile("etc/config.json", configWithPort(port));
    Process process(sandbox.executable(), withSeed());
    expectServing(process, port);

    process.signal(c.first);
    if (c.second != 0) {
        // The second signal is held back until the first is in the log. Sent together, either
        // could be handled first, and the expected signal name would depend on chance.
        ASSERT_TRUE(process.waitForOutput("Received shutdown signal")) << process.stdoutText();
        process.signal(c.second);
    }
    EXPECT_EQ(process.waitExit(), 0) << process.stdoutText() << process.stderrText();
    // Message and signal name form one text here, so both must stand in the same record. The whole
    // list must also appear when a second signal arrives midway.
    expectInOrder(process.stdoutText(), {
                                            msg("Received shutdown signal") + " signal=" + c.signalName,
                                            msg("Starting graceful shutdown..."),
                                            msg("Shutting down HTTP server..."),
                                            msg("HTTP server shutdown completed"),
                                            msg("Waiting for goroutines to finish..."),
                                            msg("Closing database connection..."),
                                            msg("Database connection closed"),
                                            msg("Graceful shutdown completed"),
                                        });
}

// The case names become the last part of the test names, as in
// Signals/Shutdown.LogsEachStepAndExitsZero/Term, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Signals, Shutdown,
                         ::testing::Values(ShutdownCase{"Term", SIGTERM, "terminated", 0},
                                           ShutdownCase{"Int", SIGINT, "interrupt", 0},
                                           ShutdownCase{"TermThenInt", SIGTERM, "terminated", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Serving, AnswersByMethodAndPath) {
    Sandbox sandbox(VYRN_BINARY);
    int port = freePort();
    sandbox.writeFile("etc/config.json", configWithPort(port));
    Process process(sandbox.executable(), withSeed());
    expectServing(process, port);

    for (const char* target : {"/memory-stats", "/memory-stats?pretty"}) {
        SCOPED_TRACE(target);
        auto response = httpRequest(port, "GET", target);
        ASSERT_EQ(response.status, 200) << response.error;
        EXPECT_EQ(response.header("Content-Type"), "application/json");
        ASSERT_FALSE(response.body.empty());
        EXPECT_EQ(response.body.back(), '\n');
        // ordered_json keeps the members in the order they were written, so begin() is the first
        // one in the response. The default json type would sort them by name and hide a change of
        // order.
        auto stats = nlohmann::ordered_json::parse(response.body);
        EXPECT_EQ(stats.size(), 35u);
        EXPECT_EQ(stats.begin().key(), "alloc");
        EXPECT_EQ(stats["memoryLimit"], 52428800);
        EXPECT_EQ(stats["gcPercent"], 50);
        EXPECT_EQ(stats["pauseNs"].size(), 256u);
    }

    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* body;
    };
    // The answer depends on path and method together: PUT gets 405 with a text on /memory-stats
    // but 501 with an empty body on the root page.
    const Case cases[] = {
        {"POST", "/memory-stats", 405, "Method not allowed"},
        {"PUT", "/memory-stats", 405, "Method not allowed"},
        {"PUT", "/", 501, ""},
        {"DELETE", "/status.html", 501, ""},
        {"HEAD", "/", 405, ""},
        {"OPTIONS", "/", 405, ""},
        {"PATCH", "/timers.html", 405, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        auto response = httpRequest(port, c.method, c.target);
        EXPECT_EQ(response.status, c.status) << response.error;
        EXPECT_EQ(withoutFinalNewline(response.body), c.body);
    }

    process.signal(SIGTERM);
    EXPECT_EQ(process.waitExit(), 0) << process.stdoutText();
}

TEST(Startup, SecondProcessOnSamePortExitsOne) {
    Sandbox first(VYRN_BINARY);
    Sandbox second(VYRN_BINARY);
    int port = freePort();
    first.writeFile("etc/config.json", configWithPort(port));
    second.writeFile("etc/config.json", configWithPort(port));
    // The first process must be serving before the second starts, or either could win the port.
    // Each has its own sandbox, so the port is the one thing they compete for.
    Process running(first.executable(), withSeed());
    expectServing(running, port);

    Process late(second.executable(), withSeed());
    EXPECT_EQ(late.waitExit(20s), 1) << late.stdoutText();
    EXPECT_NE(late.stdoutText().find(kPortUnavailable), std::string::npos) << late.stdoutText();
    EXPECT_NE(late.stdoutText().find("port=" + std::to_string(port)), std::string::npos) << late.stdoutText();
    // The refused start must leave the first process untouched; it is still running here and ends
    // normally below.
    EXPECT_TRUE(running.running());

    running.signal(SIGTERM);
    EXPECT_EQ(running.waitExit(), 0);
}

TEST(Startup, UnreadableConfigStopsStartAndKeepsFile) {
    // The first and last cases are well-formed JSON with a value that is not a string; the other
    // two cannot be parsed at all. Each must end the start the same way.
    const std::pair<const char*, std::string> cases[] = {
        {"port as number", "{\n  \"Port\": 8080\n}"},
        {"empty file", ""},
        {"syntax error", "{\"Port\": \"8080\",}"},
        {"not an object of strings", "{\"Username\": [\"admin\"]}"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        Sandbox sandbox(VYRN_BINARY);
        sandbox.writeFile("etc/config.json", content);
        Process process(sandbox.executable(), withSeed());
        EXPECT_EQ(process.waitExit(20s), 1) << process.stdoutText() << process.stderrText();
        std::string log = process.stdoutText();
        EXPECT_NE(log.find(msg("Failed to initialize database")), std::string::npos) << log;
        // The closing quote is left out on purpose, because the cause that follows the colon
        // differs from case to case.
        EXPECT_NE(log.find("err=\"failed to load configuration: "), std::string::npos) << log;
        // An exact comparison: the program must not replace a file it cannot read with the default
        // one, or the user's settings would be lost.
        EXPECT_EQ(sandbox.readFile("etc/config.json"), content);
    }
}

TEST(Startup, PortSettingIsChecked) {
    // A letter, a leading space and a sixth digit are refused as malformed. 99999 has five digits
    // and passes that check, yet lies above 65535, so it is refused as unavailable instead.
    const std::pair<const char*, std::string> cases[] = {
        {"80a", kPortMalformed},
        {" 8080", kPortMalformed},
        {"123456", kPortMalformed},
        {"99999", kPortUnavailable},
    };
    for (const auto& [port, message] : cases) {
        SCOPED_TRACE(std::string("port '") + port + "'");
        Sandbox sandbox(VYRN_BINARY);
        // The file is put together by hand since configWithPort takes an int, which could not
        // carry "80a" or the leading space.
        sandbox.writeFile("etc/config.json", std::string("{\"Port\": \"") + port + "\"}");
        Process process(sandbox.executable(), withSeed());
        EXPECT_EQ(process.waitExit(20s), 1) << process.stdoutText();
        EXPECT_NE(process.stdoutText().find(message), std::string::npos) << process.stdoutText();
    }
}

TEST(CommandLine, ActsOnOptionAndEnds) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string stdoutHas;     // empty: standard output stays empty
        std::string stderrStarts;  // empty: standard error stays empty
        std::string stderrHas;
    };
    // This must equal what the binary reports, so a new version or build date has to be entered
    // here too.
    const std::string version = msg("Version") + " version=v0.6.6-beta buildDate=2026-04-29\n";
    const std::string helpFirstLine = "Vyrn - A tool for managing and automating tasks in the NX environment.\n";
    // Help goes to standard error yet exits with 0, while an unknown option exits with 2. Given
    // both --help and --version, help wins and standard output stays empty.
    const Case cases[] = {
        {{"--version"}, 0, version, "", ""},
        {{"-v"}, 0, version, "", ""},
        {{"-h"}, 0, "", helpFirstLine, "  -v, --version        \t\t\tShow version information and exit\n"},
        {{"--help"},
         0,
         "",
         helpFirstLine,
         "      --purge          \t\t\tWith --uninstall: remove the configuration and the database too\n"},
        {{"--help", "--version"}, 0, "", helpFirstLine, ""},
        {{"-x"}, 2, "", "flag provided but not defined: -x\n", "Usage of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Sandbox sandbox(VYRN_BINARY);
        Process process(sandbox.executable(), withSeed(c.args));
        EXPECT_EQ(process.waitExit(), c.status);
        std::string out = process.stdoutText();
        std::string err = process.stderrText();
        if (c.stdoutHas.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
            // One line break in all means the version line is the entire output, with no log
            // record before or after it.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
        if (c.stderrStarts.empty()) {
            EXPECT_EQ(err, "");
        } else {
            // Searching backwards from position 0 can match at offset 0 only, which makes this a
            // test for the beginning of the text. An empty stderrHas is found in whatever text
            // follows.
            EXPECT_EQ(err.rfind(c.stderrStarts, 0), 0u) << err;
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
        }
    }
}

TEST(Startup, DirectoryThatIsAFileStopsStart) {
    // For a file to stand at var/backup, var must be a real directory, so that case gets past the
    // database directory and stops at the backup directory.
    const std::pair<const char*, const char*> cases[] = {
        {"etc", "Failed to create config directory"},
        {"var", "Failed to create database directory"},
        {"var/backup", "Failed to create backup directory"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        Sandbox sandbox(VYRN_BINARY);
        sandbox.writeFile(file, "not a directory");
        Process process(sandbox.executable(), withSeed());
        EXPECT_EQ(process.waitExit(), 1) << process.stdoutText() << process.stderrText();
        std::string log = process.stdoutText();
        // The text ends at "err=" because the cause behind it comes with the individual failure;
        // level and message must stand directly before it.
        EXPECT_NE(log.find("level=ERROR " + msg(message) + " err="), std::string::npos) << log;
    }
}

TEST(Startup, LogNeverCarriesPasswordOrKeySeed) {
    Sandbox sandbox(VYRN_BINARY);
    int port = freePort();
    // Debug is on so that the log is at its most talkative while the password is being looked for.
    sandbox.writeFile("etc/config.json", configWithPort(port, ", \"Password\": \"s3cret-Pw\", \"debug\": \"true\""));
    Process process(sandbox.executable(), withSeed());
    // At debug level it listens on all interfaces; the test still talks over loopback.
    expectServing(process, port, "0.0.0.0");
    EXPECT_EQ(httpRequest(port, "GET", "/memory-stats").status, 200);
    process.signal(SIGTERM);
    EXPECT_EQ(process.waitExit(), 0);

    std::string log = process.stdoutText() + process.stderrText();
    // The third text is the first sixteen hex digits of the seed with the dashes taken out, so a
    // seed logged in that spelling is found as well.
    for (const std::string& secret : {std::string("s3cret-Pw"), kKeySeed, std::string("0b7b9cc9c89eb757")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
    Database db(sandbox.path("var/nxrules.db"));
    auto stored = db.rows("SELECT value FROM settings WHERE key = 'Password'");
    ASSERT_EQ(stored.size(), 1u);
    // Searching instead of comparing also catches the password when it is stored as part of a
    // longer text.
    EXPECT_EQ(stored[0][0].find("s3cret-Pw"), std::string::npos);
}

// The stored schedules are loaded at start, the ones the syntax refuses logged and left out, and
// with debug on the run-time self-test writes its records first.
TEST(Startup, StoredSchedulesAreLoaded) {
    Sandbox sandbox(VYRN_BINARY);
    int port = freePort();
    sandbox.writeFile("etc/config.json", configWithPort(port));
    {
        // This run is there to create the database. The braces end the process, and below them the
        // connection, before the next step touches the same file.
        Process first(sandbox.executable(), withSeed());
        expectServing(first, port);
        first.signal(SIGTERM);
        ASSERT_EQ(first.waitExit(), 0);
    }
    {
        Database db(sandbox.path("var/nxrules.db"));
        // Good has the five fields the program accepts; Bad has six, the first of them an extra
        // one, and must be refused.
        db.rows(
            "INSERT INTO schedule (scheduleId, cronString, skip) VALUES ('Good', '*/15 * * * *', 0), "
            "('Bad', '0 0 9 * * *', 0)");
        // Debug is switched on here and in the configuration file below, so the two places agree
        // when the second run starts.
        db.rows("UPDATE settings SET value = 'true' WHERE key = 'debug'");
    }
    sandbox.writeFile("etc/config.json", configWithPort(port, ", \"debug\": \"true\""));
    Process process(sandbox.executable(), withSeed());
    expectServing(process, port, "0.0.0.0");
    // This is the last record the test looks for. Stopping the process earlier could cut the
    // loading short.
    ASSERT_TRUE(process.waitForOutput("Schedule added to scheduler", 10s)) << process.stdoutText();
    process.signal(SIGTERM);
    EXPECT_EQ(process.waitExit(), 0);
    const std::string log = process.stdoutText();
    // Bad is expected before Good although it was inserted second. For the 15 minute schedule,
    // skipping 2 runs moves the time by 2 × 15 minutes, hence 30m0s.
    expectInOrder(
        log, {msg("Testing scheduled time calculation"), msg("Daily 9 AM, skip 0"), "same=true",
              msg("Daily 9 AM, skip 3"), msg("Every 15 min, skip 2"), "difference=30m0s",
              msg("Invalid cron string") + " scheduleId=Bad", msg("Schedule added to scheduler") + " scheduleId=Good"});
    // A next run logged for Bad would mean it had been scheduled after all, in spite of the
    // refusal.
    EXPECT_EQ(log.find("scheduleId=Bad nextRun"), std::string::npos);
}

}  // namespace
}  // namespace vyrn::test
