// The status page (connection, settings, backups) and the logging configuration page: the request
// handler in-process, the simulator as the VMS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "automation/cron_scheduler.hpp"
#include "automation/recent_actions.hpp"
#include "db/config_file.hpp"
#include "db/rule_groups.hpp"
#include "db/schedules.hpp"
#include "db/settings.hpp"
#include "handlers/status_model.hpp"
#include "integration/handler_fixture.hpp"
#include "platform/host_names.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "support/log_capture.hpp"

namespace vyrn::handlers {
namespace {

// A peer that is not loopback, taken from the range reserved for documentation. The handler runs
// in-process and is merely told this address; no connection is made from it.
constexpr const char* kOtherMachine = "192.0.2.7:52000";

// Each test runs once for every server version listed at the end of the file. SetUp leaves an
// administrator logged in; a test that wants a visitor calls send without the token.
class StatusPages : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the lines below would work on a fixture that is not ready.
        if (HasFatalFailure()) return;
        // Submitting the page changes the level of the running program's logger, which outlives a
        // single test. TearDown puts this value back so the next test starts from the same level.
        levelBefore_ = platform::currentLogger()->level();
        db::createSetting(database(), "Port", "8181");
        db::createSetting(database(), "debug", "true");
        logInAsAdministrator("/status.html");
    }
    void TearDown() override {
        platform::setLoggerLevel(levelBefore_);
        HandlerFixture::TearDown();
    }

    // Every request made through here carries the login token, unlike the bare send calls in the
    // tests, which stand for a visitor.
    http::HttpResponse post(const std::string& body, const std::string& target = "/status.html") {
        return send("POST", target, body, token_);
    }
    // What the page posts when it is submitted unchanged, debug switched on.
    std::string unchangedForm() const {
        // An empty password field means "keep the stored one", and 8181 is the program port SetUp
        // stored. Values go in without URL encoding, so the administrator's name must hold no
        // reserved characters.
        return "nxport=" + std::to_string(sim_->port()) + "&nxadminuser=" + sim_->adminName() +
               "&nxpassword=&vyrnport=8181&debug=true";
    }

    static bool has(const std::string& html, const std::string& fragment) {
        return html.find(fragment) != std::string::npos;
    }
    static std::string errorOf(const std::string& html) { return alertText(html, "Error:</strong> "); }
    static std::string successOf(const std::string& html) { return alertText(html, "Success:</strong> "); }
    // Returns the rest of the line behind the first such label, or an empty text if there is no
    // such alert, which is why tests compare with "" to show that nothing was reported. If no line
    // break follows, the count is huge and substr stops at the end of the page.
    static std::string alertText(const std::string& html, const std::string& label) {
        auto at = html.find(label);
        if (at == std::string::npos) return {};
        at += label.size();
        return html.substr(at, html.find('\n', at) - at);
    }
    static bool debugSwitchOn(const std::string& html) {
        // From the id it goes back to the start of that input tag and forward to its end, so
        // "checked" counts on either side of the id but not on another switch. A page without the
        // switch counts as off.
        auto at = html.find("id=\"debug\"");
        if (at == std::string::npos) return false;
        auto start = html.rfind("<input", at);
        return has(html.substr(start, html.find('>', at) - start), "checked");
    }
    // The backup files the restore selector offers, in page order.
    static std::vector<std::string> offeredBackups(const std::string& html) {
        // At least one character is required between the quotes, so an option with an empty value
        // is not listed as a file. An option with a further attribute would not match either.
        static const std::regex kOption("<option value=\"([^\"]+)\">");
        std::vector<std::string> files;
        for (std::sregex_iterator it(html.begin(), html.end(), kOption), end; it != end; ++it) {
            files.push_back((*it)[1].str());
        }
        return files;
    }
    std::vector<std::string> groupNames() {
        std::vector<std::string> names;
        for (const auto& group : db::getProfiles(database())) names.push_back(group.ProfileId);
        return names;
    }
    // The schedules the application's cron scheduler holds, by name.
    std::vector<std::string> scheduledNames() {
        std::vector<std::string> names;
        for (const auto& entry : app().automation().cron().entries()) names.push_back(entry.scheduleId);
        // Sorted so that a comparison does not depend on the order in which the scheduler keeps
        // its entries. These come from the live scheduler, not the database, and so show whether
        // it was reloaded.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The group is stored first because the schedule's target names it, and the schedules are
    // loaded last so that the scheduler takes in the new row. Group and schedule share one name,
    // so groupNames and scheduledNames can be checked against the same list.
    void addGroupAndSchedule(const std::string& name) {
        db::Profile group;
        group.ProfileId = name;
        records::EventRulesJson rule;
        rule.ID = "1a2b3c4d-0000-4000-8000-00000000000a";
        rule.VyrnActivated = true;
        rule.VyrnEnabled = true;
        group.Rules.push_back(rule);
        db::createProfile(database(), group);
        db::Schedule schedule;
        schedule.ScheduleId = name;
        schedule.CronString = "0 9 * * *";
        schedule.Targets.push_back({"rulegroup", name, true});
        db::createSchedule(database(), schedule);
        app().automation().loadSchedules();
    }

    // TearDown also runs when SetUp stopped early, before the level was read; this initial value
    // is then what it sets.
    platform::LogLevel levelBefore_ = platform::LogLevel::Info;
};

TEST_P(StatusPages, UnchangedSubmitKeepsTheAccountChecksItAndTurnsDebugOff) {
    const std::string tokenBefore = db::getSetting(database(), "BearerToken");
    // With an empty token to begin with, the later check that the token has changed would prove
    // nothing.
    ASSERT_FALSE(tokenBefore.empty());
    testing::LogCapture capture(platform::LogLevel::Debug);
    // The page without the debug switch.
    auto reply = post("nxport=" + std::to_string(sim_->port()) + "&nxadminuser=" + sim_->adminName() +
                      "&nxpassword=&vyrnport=8181&submit=submit");
    ASSERT_EQ(reply.status, 200);
    // The field nxpassword was posted empty, so success here and the stored password below show
    // that the old one was kept and used for the check.
    EXPECT_EQ(successOf(reply.body), "NxAdmin is set");
    EXPECT_EQ(errorOf(reply.body), "");
    EXPECT_EQ(db::getSetting(database(), "Username"), sim_->adminName());
    EXPECT_EQ(db::getSetting(database(), "Password"), sim_->adminPassword());
    EXPECT_EQ(db::getSetting(database(), "NxPort"), std::to_string(sim_->port()));
    // The token was dropped: the check logged in afresh.
    EXPECT_NE(db::getSetting(database(), "BearerToken"), tokenBefore);
    EXPECT_EQ(db::getSetting(database(), "debug"), "false");
    EXPECT_EQ(platform::currentLogger()->level(), platform::LogLevel::Info) << "lowered at once";
    // Read in binary mode so that the comparison covers each byte. The file must follow the
    // database: the same port, and debug already off.
    std::ifstream config(platform::programPaths().configFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config), {}),
              db::configFileText({{"Port", "8181"}, {"debug", "false"}}));

    // The field is sent out empty even though a password is stored. That is what makes submitting
    // an untouched page harmless, since an empty field keeps the old one.
    EXPECT_TRUE(has(reply.body, "name=\"nxpassword\" value=\"\""));
    EXPECT_FALSE(has(reply.body, sim_->adminPassword()));
    EXPECT_FALSE(debugSwitchOn(reply.body));
    // The record names the request and where it came from only: no form value, no header.
    const auto records = capture.linesWithoutTime();
    // Whole lines are compared, so a record with anything added, such as a form value, would no
    // longer match and the count would drop to 0.
    EXPECT_EQ(std::count(records.begin(), records.end(),
                         "level=DEBUG msg=\"Status POST handler debug\" method=POST uri=/status.html "
                         "remote=127.0.0.1:41000"),
              1);
    EXPECT_FALSE(has(capture.text(), sim_->adminPassword()));

    // The confirmations were forgotten: the next page asks the VMS about the session again.
    sim_->clearRequests();
    ASSERT_EQ(send("GET", "/status.html", {}, token_).status, 200);
    EXPECT_FALSE(sim_->requests().empty());

    // Switched on again, at once too.
    reply = post(unchangedForm());
    // unchangedForm carries debug=true. Setting, logger level and switch are checked separately,
    // as the stored value alone would not show that the running program had followed.
    EXPECT_EQ(db::getSetting(database(), "debug"), "true");
    EXPECT_EQ(platform::currentLogger()->level(), platform::LogLevel::Debug);
    EXPECT_TRUE(debugSwitchOn(reply.body));
}

// A program port the next start would refuse is named and not stored; the rest of the form is.
TEST_P(StatusPages, AProgramPortTheNextStartWouldRefuseIsNotStored) {
    db::createSetting(database(), "Port", "8181");
    // 99999 is all digits but lies above 65535. The form has no debug field either, which must
    // still take effect and store "false".
    auto reply = post("nxport=" + std::to_string(sim_->port()) + "&nxadminuser=" + sim_->adminName() +
                      "&nxpassword=&vyrnport=99999&submit=submit");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(errorOf(reply.body), "Vyrn port must be a whole number from 1 to 65535");
    // Error and success show on one page: the refused port does not keep the connection check from
    // running.
    EXPECT_EQ(successOf(reply.body), "NxAdmin is set");
    EXPECT_EQ(db::getSetting(database(), "Port"), "8181");
    EXPECT_EQ(db::getSetting(database(), "debug"), "false");
}

// The host names a browser may use besides the built-in ones: shown and saved on the page, one
// spelling stored, a text that is no list of names refused and the stored list kept; a saved name
// opens the program at once, and only to a login.
TEST_P(StatusPages, AllowedHostNamesAreSavedCheckedAndOpenTheProgram) {
    const std::vector<http::HttpHeader> alias = {{"Host", "nvr-01.example:8080"}};
    // The baseline for the same request further down: refused while the name is unknown, so the
    // later 200 can only come from saving it.
    EXPECT_EQ(send("GET", "/index.html", {}, {}, kLoopbackPeer, alias).status, 400);

    // The field decodes to "NVR-01.Example., vyrn.example". What is stored is in lower case and
    // without the dot at the end of the first name.
    auto saved = post(unchangedForm() + "&allowedhosts=NVR-01.Example.%2C+vyrn.example");
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(errorOf(saved.body), "");
    EXPECT_EQ(db::getSetting(database(), "AllowedHosts"), "nvr-01.example, vyrn.example");
    EXPECT_TRUE(has(saved.body, "name=\"allowedhosts\" value=\"nvr-01.example, vyrn.example\""));
    EXPECT_TRUE(has(saved.body, "<label for=\"allowedhosts\" class=\"form-label\">Allowed Host Names</label>"));
    EXPECT_TRUE(has(saved.body, "aria-describedby=\"allowedhostsHelp\""));
    std::string names;
    // The expected text is built from the names of the machine the test runs on, so it holds on
    // any computer. The separator is put before each name except the first.
    for (const auto& name : platform::machineHostNames()) names += (names.empty() ? "" : ", ") + name;
    EXPECT_TRUE(has(saved.body, "own name (" + names + ")")) << names;
    // The Host header carries a port and the saved entry does not, so the name alone decides.
    EXPECT_EQ(send("GET", "/index.html", {}, {}, kLoopbackPeer, alias).status, 200);

    // This decodes to a URL with scheme and port, which is not a plain host name. The whole text
    // is refused, and the list saved before stays in force.
    auto refused = post(unchangedForm() + "&allowedhosts=http%3A%2F%2Fevil.example%3A8080");
    ASSERT_EQ(refused.status, 200);
    EXPECT_EQ(errorOf(refused.body), kBadAllowedHosts);
    EXPECT_EQ(db::getSetting(database(), "AllowedHosts"), "nvr-01.example, vyrn.example");

    // Without a login neither the field nor the computer's names are shown, nor is it stored.
    db::createSetting(database(), "nxstatus", "Not Connected");
    // The status was set to "Not Connected" first because a connected program hides the connection
    // form from visitors. This way the page offers the form, and just the host names are missing
    // from it.
    auto visitor = send("GET", "/status.html");
    EXPECT_FALSE(has(visitor.body, "allowedhosts"));
    // The port posted is the one already stored, so the host name is the only new value a visitor
    // tries to bring in.
    send("POST", "/status.html", "nxport=" + std::to_string(sim_->port()) + "&allowedhosts=rebind.example");
    EXPECT_EQ(db::getSetting(database(), "AllowedHosts"), "nvr-01.example, vyrn.example");
}

TEST_P(StatusPages, AnAccountThatIsNoAdministratorIsStoredAndNamed) {
    auto reply = post("nxport=" + std::to_string(sim_->port()) + "&nxadminuser=viewer&nxpassword=vms-Viewer-1");
    ASSERT_EQ(reply.status, 200);
    // The login itself works with this account; what it lacks is the administrator's rights, and
    // the page reports that instead of success.
    EXPECT_EQ(errorOf(reply.body), "Not an NxAdmin");
    EXPECT_EQ(successOf(reply.body), "");
    // Name and password are stored even though the check fails. The page then shows the name for
    // correction, but never the password.
    EXPECT_EQ(db::getSetting(database(), "Username"), "viewer");
    EXPECT_EQ(db::getSetting(database(), "Password"), "vms-Viewer-1");
    EXPECT_TRUE(has(reply.body, "name=\"nxadminuser\" value=\"viewer\""));
    EXPECT_FALSE(has(reply.body, "vms-Viewer-1"));
}

TEST_P(StatusPages, AVisitorConnectsAFreshInstallationFromThisMachineOnly) {
    // A fresh installation: no account, no token, the server's version unknown.
    for (const char* key : {"Username", "Password", "BearerToken", "NxVersion"}) db::createSetting(database(), key, "");
    db::createSetting(database(), "NxPort", "");
    db::createSetting(database(), "nxstatus", "Not Connected");
    // Submitting the form writes "true" or "false", so finding "warn" afterwards proves that the
    // setting was not touched. The posted vyrnport=1 does the same for the stored 8181.
    db::createSetting(database(), "debug", "warn");
    const std::string setup = "nxport=" + std::to_string(sim_->port()) + "&nxadminuser=" + sim_->adminName() +
                              "&nxpassword=" + sim_->adminPassword() + "&debug=true&vyrnport=1";

    auto page = send("GET", "/status.html");
    EXPECT_TRUE(has(page.body, "Nx Server Configuration"));
    EXPECT_TRUE(has(page.body, "href=\"./login.html\">Login required for additional settings"));
    EXPECT_FALSE(has(page.body, "Advanced Settings"));
    EXPECT_FALSE(has(page.body, "Database Maintenance"));
    EXPECT_TRUE(has(page.body, "text-bg-danger\">Not Connected</a>"));

    // The request differs from the successful one below in its peer address alone, so the address
    // must be the reason for the refusal.
    auto refused = send("POST", "/status.html", setup, {}, kOtherMachine);
    EXPECT_EQ(refused.status, 200);
    // Joining both texts checks in one step that neither alert is shown: the refusal is silent,
    // and the page still answers with 200.
    EXPECT_EQ(successOf(refused.body) + errorOf(refused.body), "");
    EXPECT_EQ(db::getSetting(database(), "Username"), "");
    EXPECT_EQ(db::getSetting(database(), "NxPort"), "");

    auto connected = send("POST", "/status.html", setup);
    ASSERT_EQ(connected.status, 200);
    EXPECT_EQ(successOf(connected.body), "NxAdmin is set");
    EXPECT_TRUE(has(connected.body, "text-bg-success\">Connected</a>"));
    EXPECT_EQ(db::getSetting(database(), "Username"), sim_->adminName());
    EXPECT_EQ(db::getSetting(database(), "Password"), sim_->adminPassword());
    // The version was blanked at the start of the test, so this value must have been fetched from
    // the server during the connection.
    EXPECT_EQ(db::getSetting(database(), "NxVersion"), sim_->fullVersion());
    // The settings a visitor may not touch stay as they were.
    EXPECT_EQ(db::getSetting(database(), "Port"), "8181");
    EXPECT_EQ(db::getSetting(database(), "debug"), "warn");

    // Connected now: the same visitor changes nothing, and no longer sees the connection.
    auto later = send("POST", "/status.html", "nxport=1&nxadminuser=viewer&nxpassword=vms-Viewer-1");
    // The answer is 200 again, so the status does not reveal whether anything was saved; the
    // stored name and port have to be checked.
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(db::getSetting(database(), "Username"), sim_->adminName());
    EXPECT_EQ(db::getSetting(database(), "NxPort"), std::to_string(sim_->port()));
    EXPECT_FALSE(has(later.body, "Nx Server Configuration"));
}

TEST_P(StatusPages, RestoreBringsBackTheBackupAndItsSchedulesPurgeRemovesEveryBackup) {
    addGroupAndSchedule("Before");
    // The rest of the form goes along with the button, so the connection check runs after the
    // backup.
    auto backedUp = post("backup=backup&" + unchangedForm());
    ASSERT_EQ(backedUp.status, 200);
    // The connection check's message replaces the backup's own.
    EXPECT_EQ(successOf(backedUp.body), "NxAdmin is set");
    const auto offered = offeredBackups(backedUp.body);
    ASSERT_EQ(offered.size(), 1u);
    // regex_match must cover the entire name, so nothing may stand before the prefix or behind the
    // extension. Date and time are checked for their digits only.
    EXPECT_TRUE(std::regex_match(offered[0], std::regex(R"(nxrules_backup_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.db)")));

    addGroupAndSchedule("After");
    // Both schedules must be active before the restore, or the absence of "After" later would not
    // show that the restore removed it.
    ASSERT_EQ(scheduledNames(), (std::vector<std::string>{"After", "Before"}));

    // Only the button and the file, so the restore's own message shows; the port posted with it
    // goes into the restored database.
    auto restored = post("restore_action=restore&restore=" + offered[0] + "&debug=true&vyrnport=8282");
    ASSERT_EQ(restored.status, 200);
    EXPECT_EQ(successOf(restored.body), "Database restored successfully from " + offered[0]);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Before"}));
    EXPECT_EQ(scheduledNames(), (std::vector<std::string>{"Before"})) << "the scheduler was reloaded";
    // The backup was made while the port was 8181. Finding 8282 shows that the posted value was
    // written after the database had been replaced, not before.
    EXPECT_EQ(db::getSetting(database(), "Port"), "8282");
    auto listed = offeredBackups(restored.body);
    // Two files are offered: the backup made above and the one the restore took of the state it
    // was about to replace.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(std::count_if(listed.begin(), listed.end(),
                              [](const std::string& f) { return f.starts_with("pre_restore_backup_"); }) == 1);

    auto purged = post("purge_backups=purge&debug=true");
    EXPECT_EQ(successOf(purged.body), "All backup files purged successfully");
    EXPECT_TRUE(offeredBackups(purged.body).empty());
    // The directory itself is checked too, since a file the selector does not offer would
    // otherwise go unnoticed. is_empty throws if the path does not exist, so the directory must
    // survive the purge.
    EXPECT_TRUE(std::filesystem::is_empty(platform::programPaths().backupDir));
}

TEST_P(StatusPages, FailedMaintenanceShowsTheErrorAndKeepsTheData) {
    addGroupAndSchedule("Kept");
    const auto backupDir = platform::programPaths().backupDir;
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // request reads the file.
    std::ofstream(backupDir / "notes.db") << "not a database\n";

    auto refused = post("restore_action=restore&restore=notes.db&debug=true");
    ASSERT_EQ(refused.status, 200);
    // Only the beginning is compared, as the underlying cause follows the last colon.
    EXPECT_TRUE(errorOf(refused.body).starts_with("Failed to restore database: failed to restore database: "))
        << errorOf(refused.body);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(scheduledNames(), (std::vector<std::string>{"Kept"}));
    // The list holds nothing but notes.db, so the failed restore left no further backup file on
    // offer.
    EXPECT_EQ(offeredBackups(refused.body), (std::vector<std::string>{"notes.db"}));

    // No file chosen: nothing happens, and there is nothing to report.
    auto nothing = post("restore_action=restore&restore=&debug=true");
    EXPECT_EQ(nothing.status, 200);
    EXPECT_EQ(successOf(nothing.body) + errorOf(nothing.body), "");
    EXPECT_EQ(offeredBackups(nothing.body), (std::vector<std::string>{"notes.db"}));

    // The backup directory is a file now: the backup fails beside the connection check's success.
    std::filesystem::remove_all(backupDir);
    std::ofstream(backupDir) << "in the way\n";
    auto failed = post("backup=backup&" + unchangedForm());
    EXPECT_TRUE(errorOf(failed.body).starts_with("Failed to create backup: failed to create backup directory: "))
        << errorOf(failed.body);
    // Backup and connection check report separately: the failed backup shows its error while the
    // check still succeeds.
    EXPECT_EQ(successOf(failed.body), "NxAdmin is set");
}

TEST_P(StatusPages, LoggingPageKeepsPositiveCountsAndRedirectsVisitors) {
    db::createSetting(database(), "recentActionsLogging", "true");
    app().automation().recentActions().setMaxRecentActions(20);
    struct Case {
        const char* body;
        const char* logging;
        const char* maxActions;
    };
    // The cases build on one another and must stay in this order. Zero, a negative number and a
    // word leave the count at 20; 5000 is accepted, and the last case keeps it by sending an empty
    // count. The logging value is stored as sent, even "maybe".
    const Case cases[] = {
        {"maxRecentActions=0", "true", "20"},
        {"maxRecentActions=-5", "true", "20"},
        {"maxRecentActions=x", "true", "20"},
        {"maxRecentActions=5000", "true", "5000"},
        {"recentActionsLogging=maybe&maxRecentActions=", "maybe", "5000"},
    };
    for (const auto& c : cases) {
        auto reply = post(c.body, "/logging-config.html");
        EXPECT_EQ(reply.status, 302) << c.body;
        EXPECT_EQ(reply.header("Location"), "/status.html") << c.body;
        EXPECT_EQ(db::getSetting(database(), "recentActionsLogging"), c.logging) << c.body;
        EXPECT_EQ(db::getSetting(database(), "maxRecentActions"), c.maxActions) << c.body;
    }
    // The running list has taken over the new size as well, not just the stored setting.
    EXPECT_EQ(app().automation().recentActions().capacity(), 5000);

    auto page = send("GET", "/logging-config.html", {}, token_);
    EXPECT_TRUE(has(page.body, "Max Recent Actions: <span class=\"badge text-bg-primary\">5000</span>"));
    EXPECT_TRUE(has(page.body, "<span class=\"badge text-bg-danger\">Disabled</span>")) << "\"maybe\" is not on";

    // A visitor gets the same redirect as an accepted change, so only the stored values below show
    // that nothing was saved.
    auto visitor = send("POST", "/logging-config.html", "recentActionsLogging=false&maxRecentActions=7");
    EXPECT_EQ(visitor.status, 302);
    EXPECT_EQ(visitor.header("Location"), "/status.html");
    EXPECT_EQ(db::getSetting(database(), "recentActionsLogging"), "maybe");
    EXPECT_EQ(db::getSetting(database(), "maxRecentActions"), "5000");
    EXPECT_TRUE(has(send("GET", "/logging-config.html").body, "to configure logging settings"));

    for (const char* target : {"/status.html", "/logging-config.html"}) {
        // "%zz" is not a valid percent escape. The form is refused as a whole with an empty body,
        // even from a logged-in administrator, and the stored port checked at the end stays as it
        // was.
        auto unreadable = post("nxport=%zz", target);
        EXPECT_EQ(unreadable.status, 400) << target;
        EXPECT_TRUE(unreadable.body.empty()) << target;
    }
    EXPECT_EQ(db::getSetting(database(), "NxPort"), std::to_string(sim_->port()));
}

// The version strings contain dots, which GoogleTest does not allow in test names, so
// versionTestName supplies the names.
INSTANTIATE_TEST_SUITE_P(Versions, StatusPages, ::testing::Values("5.1.5", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
