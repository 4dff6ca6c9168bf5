#include "handlers/status_model.hpp"

#include <gtest/gtest.h>

#include "handlers/form.hpp"

namespace vyrn::handlers {
namespace {

std::map<std::string, std::string> form(std::string_view body) {
    auto fields = parseForm(body);
    EXPECT_TRUE(fields) << body;
    return fields ? *fields : std::map<std::string, std::string>{};
}

// The form as one line: the actions (B, R:file, P), the settings in order, "change" for a
// connection change and "debug-off".
std::string summary(const StatusForm& f) {
    std::string out;
    for (Maintenance action : f.Actions) {
        switch (action) {
            case Maintenance::Backup: out += "B "; break;
            case Maintenance::Restore: out += "R:" + f.RestoreFile + " "; break;
            case Maintenance::Purge: out += "P "; break;
        }
    }
    for (const auto& [key, value] : f.Settings) out += std::string(key) + "=" + value + " ";
    if (f.ConnectionChange) out += "change ";
    if (f.DebugOff) out += "debug-off ";
    if (!f.Error.empty()) out += "error:" + f.Error + " ";
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(StatusAccess, VisitorsSetUpTheConnectionOnlyFromThisMachineWhileNotConnected) {
    struct Case {
        bool isAuthUser;
        const char* nxStatus;
        bool fromLoopback;
        StatusAccess access;
    };
    const Case cases[] = {
        {true, "Connected", false, StatusAccess::Everything},
        {true, "Not Connected", true, StatusAccess::Everything},
        {false, "Not Connected", true, StatusAccess::Connection},
        {false, "Not Connected", false, StatusAccess::Nothing},
        {false, "Connected", true, StatusAccess::Nothing},
        {false, "", true, StatusAccess::Connection},  // never answered yet: a fresh installation
        {false, "", false, StatusAccess::Nothing},
        {false, "not connected", true, StatusAccess::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusAccess(c.isAuthUser, c.nxStatus, c.fromLoopback), c.access)
            << c.isAuthUser << " " << c.nxStatus << " " << c.fromLoopback;
    }
}

TEST(ReadStatusForm, WhatEachAccessCounts) {
    struct Case {
        const char* body;
        StatusAccess access;
        std::string expected;
    };
    const Case cases[] = {
        // The page unchanged: the port is stored again and counts as a change; the empty password
        // and the same user name do not; without the switch debug goes off.
        {"nxport=7001&nxadminuser=admin&nxpassword=&vyrnport=8080&submit=submit", StatusAccess::Everything,
         "NxPort=7001 Port=8080 change debug-off"},
        {"nxport=7001&nxadminuser=viewer&nxpassword=s%26cret&vyrnport=8181&debug=true", StatusAccess::Everything,
         "debug=true NxPort=7001 Port=8181 Password=s&cret Username=viewer change"},
        {"debug=", StatusAccess::Everything, "debug=true"},
        // A program port the next start would refuse is not stored.
        {"vyrnport=65535&debug=true", StatusAccess::Everything, "debug=true Port=65535"},
        {"vyrnport=65536&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadVyrnPort)},
        {"vyrnport=0&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadVyrnPort)},
        {"vyrnport=80a&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadVyrnPort)},
        {"vyrnport=&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadVyrnPort)},
        {"nxadminuser=", StatusAccess::Everything, "Username= change debug-off"},
        // A VMS port no request could be sent to is not stored; empty is the default port.
        {"nxport=&debug=true", StatusAccess::Everything, "debug=true NxPort= change"},
        {"nxport=65535&debug=true", StatusAccess::Everything, "debug=true NxPort=65535 change"},
        {"nxport=%3Cscript%3E&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadNxPort)},
        {"nxport=7001%40example.com&debug=true", StatusAccess::Everything,
         "debug=true error:" + std::string(kBadNxPort)},
        {"nxport=0&debug=true", StatusAccess::Everything, "debug=true error:" + std::string(kBadNxPort)},
        {"nxport=%2B7001&nxadminuser=x&vyrnport=x&debug=true", StatusAccess::Everything,
         "debug=true Username=x change error:" + std::string(kBadNxPort) + " " + std::string(kBadVyrnPort)},
        {"nxport=70010&nxadminuser=viewer", StatusAccess::Connection,
         "Username=viewer change error:" + std::string(kBadNxPort)},
        {"", StatusAccess::Everything, "debug-off"},
        // Allowed host names are stored in one spelling; anything but host names is refused.
        {"allowedhosts=&debug=true", StatusAccess::Everything, "debug=true AllowedHosts="},
        {"allowedhosts=NVR-01%2Cvyrn.example.+alias_1&debug=true", StatusAccess::Everything,
         "debug=true AllowedHosts=nvr-01, vyrn.example, alias_1"},
        {"allowedhosts=vyrn.example%3A8080&debug=true", StatusAccess::Everything,
         "debug=true error:" + std::string(kBadAllowedHosts)},
        {"allowedhosts=http%3A%2F%2Fvyrn.example&vyrnport=0&debug=true", StatusAccess::Everything,
         "debug=true error:" + std::string(kBadVyrnPort) + " " + std::string(kBadAllowedHosts)},
        {"allowedhosts=rebind.example&nxport=7002", StatusAccess::Connection, "NxPort=7002 change"},
        // The buttons in their fixed order; a restore without a chosen file is no restore.
        {"backup=backup&nxport=7001&nxadminuser=admin&debug=true", StatusAccess::Everything,
         "B debug=true NxPort=7001 change"},
        {"restore_action=restore&restore=nxrules_backup_2026-04-29_14-05-09.db&debug=true", StatusAccess::Everything,
         "R:nxrules_backup_2026-04-29_14-05-09.db debug=true"},
        {"restore_action=restore&restore=&debug=true", StatusAccess::Everything, "debug=true"},
        {"purge_backups=purge&restore_action=restore&restore=a.db&backup=backup&debug=true", StatusAccess::Everything,
         "B R:a.db P debug=true"},
        // A visitor setting up a fresh installation: the connection fields only.
        {"nxport=7002&nxadminuser=viewer&nxpassword=pw&vyrnport=1&debug=true&backup=backup&purge_backups=p",
         StatusAccess::Connection, "NxPort=7002 Password=pw Username=viewer change"},
        {"nxadminuser=admin&nxpassword=", StatusAccess::Connection, ""},
        {"nxport=7002&nxadminuser=viewer&nxpassword=pw&backup=backup&debug=true", StatusAccess::Nothing, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(readStatusForm(form(c.body), c.access, "admin")), c.expected) << c.body;
}

// The switch as the debug one: posted it turns resuming on, left out of a logged-in form off; a
// visitor's form leaves it alone.
TEST(ReadStatusForm, TheResumeSwitchCountsOnlyInALoggedInForm) {
    struct Case {
        const char* body;
        StatusAccess access;
        std::optional<bool> resume;
    };
    const Case cases[] = {
        {"resumetimers=true&debug=true", StatusAccess::Everything, true},
        {"resumetimers=", StatusAccess::Everything, true},
        {"debug=true", StatusAccess::Everything, false},
        {"resumetimers=true&nxport=7002", StatusAccess::Connection, std::nullopt},
        {"resumetimers=true", StatusAccess::Nothing, std::nullopt},
    };
    for (const auto& c : cases) {
        const StatusForm f = readStatusForm(form(c.body), c.access, "admin");
        EXPECT_EQ(f.ResumeTimers, c.resume) << c.body;
        for (const auto& setting : f.Settings) EXPECT_NE(setting.first, "ResumeTimersAfterRestart") << c.body;
    }
}

TEST(ReadLoggingForm, KeepsOnlyPositiveCountsAndAnyLoggingWord) {
    struct Case {
        const char* body;
        const char* logging;      // nullptr: not set
        std::int64_t maxActions;  // 0: not set
    };
    const Case cases[] = {
        {"recentActionsLogging=true&maxRecentActions=50", "true", 50},
        {"recentActionsLogging=false&maxRecentActions=1", "false", 1},
        {"recentActionsLogging=maybe&maxRecentActions=5000", "maybe", 5000},  // no upper bound here
        {"recentActionsLogging=&maxRecentActions=0", nullptr, 0},
        {"maxRecentActions=-5", nullptr, 0},
        {"maxRecentActions=x", nullptr, 0},
        {"maxRecentActions=12x", nullptr, 0},
        {"maxRecentActions=1.5", nullptr, 0},
        {"maxRecentActions=%2B7", nullptr, 7},
        {"maxRecentActions=+7", nullptr, 0},  // a space before the digits
        {"maxRecentActions=%2B", nullptr, 0},
        {"maxRecentActions=99999999999999999999", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        LoggingForm f = readLoggingForm(form(c.body));
        EXPECT_EQ(f.RecentActionsLogging.value_or("<unset>"), c.logging ? c.logging : "<unset>") << c.body;
        EXPECT_EQ(f.MaxRecentActions.value_or(0), c.maxActions) << c.body;
        EXPECT_FALSE(f.ClearLogRecords) << c.body;
    }
    // The clear button counts by its presence, whatever its value.
    for (const char* body : {"clear_log=clear", "clear_log=", "clear_log"}) {
        EXPECT_TRUE(readLoggingForm(form(body)).ClearLogRecords) << body;
    }
}

}  // namespace
}  // namespace vyrn::handlers
