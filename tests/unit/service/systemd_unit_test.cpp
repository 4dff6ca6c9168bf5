// The unit file's text, byte for byte, and the program read back from it.
#include "service/systemd_unit.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "service/command_runner.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

// Only the directory varies between tests: "/srv/a$b" gives the program "/srv/a$b/vyrn" and the
// same directory as working directory. bindsPrivilegedPort keeps its default, so a test that wants
// the capability lines has to set it itself.
UnitSettings settingsFor(const std::string& dir) {
    UnitSettings settings;
    settings.executable = dir + "/vyrn";
    settings.workingDirectory = dir;
    settings.user = "vyrn";
    return settings;
}

TEST(SystemdUnit, TextForAPlainPath) {
    // The whole text is compared, so the order of the lines, the blank lines and the two "#" lines
    // inside the unit count as well. A deliberate change to the generated unit has to be made here
    // too.
    EXPECT_EQ(systemdUnitText(settingsFor("/opt/vyrn")),
              "[Unit]\n"
              "Description=Vyrn Server\n"
              "Wants=network-online.target\n"
              "After=network-online.target\n"
              "# Restarted 30 s after every failure, without end: systemd before 254 has one fixed RestartSec=\n"
              "# (no growing pauses of 30, 60, then 120 s), and no start limit may stop the retries.\n"
              "StartLimitIntervalSec=0\n"
              "\n"
              "[Service]\n"
              "Type=notify\n"
              "ExecStart=/opt/vyrn/vyrn\n"
              "WorkingDirectory=/opt/vyrn\n"
              "User=vyrn\n"
              "Group=vyrn\n"
              "Restart=on-failure\n"
              "RestartSec=30\n"
              "TimeoutStopSec=35\n"
              "NoNewPrivileges=yes\n"
              "ProtectSystem=strict\n"
              "ReadWritePaths=/opt/vyrn/etc /opt/vyrn/var\n"
              "PrivateTmp=yes\n"
              "ProtectHome=yes\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
}

TEST(SystemdUnit, APrivilegedPortAddsTheOneCapabilityToBindIt) {
    UnitSettings settings = settingsFor("/opt/vyrn");
    const std::string plain = systemdUnitText(settings);
    settings.bindsPrivilegedPort = true;
    const std::string privileged = systemdUnitText(settings);

    const std::string capability =
        "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"
        "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n";
    // "Capabilit" is the part that AmbientCapabilities= and CapabilityBoundingSet= share, so one
    // search rules out both lines.
    EXPECT_EQ(plain.find("Capabilit"), std::string::npos);
    std::string expected = plain;
    // The expected text is the plain one with two lines put in before NoNewPrivileges=yes, which
    // proves that the port setting changes nothing else in the unit.
    expected.insert(expected.find("NoNewPrivileges=yes\n"), capability);
    EXPECT_EQ(privileged, expected);

    // 1 and 1023 are the two ends of the privileged range.
    for (const char* port : {"1", "80", "443", "1023"}) EXPECT_TRUE(isPrivilegedPort(port)) << port;
    // 0 lies below the range and 1024 is the first port above it. Text that is not wholly a number
    // is not privileged either: "8o" ends in a letter, and "000080a" must not pass for 80 because
    // of its leading digits.
    for (const char* port : {"0", "1024", "8080", "65535", "", "8o", "000080a"}) {
        EXPECT_FALSE(isPrivilegedPort(port)) << port;
    }
}

TEST(SystemdUnit, PathsAreEscapedAsSystemdReadsThem) {
    struct Case {
        std::string dir;
        std::string execStart;
        std::string workingDirectory;
        std::string readWritePaths;
    };
    // Each directive has its own quoting. ExecStart= splits at blanks, so a path with a blank is
    // quoted; WorkingDirectory= takes the rest of the line and stays bare; ReadWritePaths= is a
    // list, so each path gets its own quotes. '%' starts a specifier in all three and is doubled:
    // "%1" becomes "%%1".
    const std::vector<Case> cases = {
        {"/srv/my vyrn%1", "ExecStart=\"/srv/my vyrn%%1/vyrn\"\n", "WorkingDirectory=/srv/my vyrn%%1\n",
         "ReadWritePaths=\"/srv/my vyrn%%1/etc\" \"/srv/my vyrn%%1/var\"\n"},
        // '$' is no variable in the program's path: written as it is.
        {"/srv/a$b", "ExecStart=/srv/a$b/vyrn\n", "WorkingDirectory=/srv/a$b\n",
         "ReadWritePaths=/srv/a$b/etc /srv/a$b/var\n"},
    };
    for (const auto& c : cases) {
        std::string text = systemdUnitText(settingsFor(c.dir));
        EXPECT_NE(text.find(c.execStart), std::string::npos) << text;
        EXPECT_NE(text.find(c.workingDirectory), std::string::npos) << text;
        EXPECT_NE(text.find(c.readWritePaths), std::string::npos) << text;
        // The way back: unitExecutable must undo the quotes and the doubled '%', so "/srv/my
        // vyrn%%1/vyrn" reads as "/srv/my vyrn%1/vyrn" again.
        auto executable = unitExecutable(text);
        ASSERT_TRUE(executable.ok()) << executable.error().text();
        EXPECT_EQ(*executable, c.dir + "/vyrn");
    }
}

TEST(SystemdUnit, TheSandboxLetsTheServiceReachItsDirectory) {
    struct Case {
        std::string dir;
        std::string protectHome;
        std::string privateTmp;
    };
    // ProtectHome=yes would hide /home and /root from the service, so a directory there gets
    // read-only instead; PrivateTmp=yes would put an empty directory over /tmp and /var/tmp.
    // "/homes/vyrn" shows that whole path components are compared, not the first letters.
    const std::vector<Case> cases = {
        {"/opt/vyrn", "ProtectHome=yes\n", "PrivateTmp=yes\n"},
        {"/home/admin/vyrn", "ProtectHome=read-only\n", "PrivateTmp=yes\n"},
        {"/root/vyrn", "ProtectHome=read-only\n", "PrivateTmp=yes\n"},
        {"/homes/vyrn", "ProtectHome=yes\n", "PrivateTmp=yes\n"},
        {"/tmp/vyrn", "ProtectHome=yes\n", "PrivateTmp=no\n"},
        {"/var/tmp/vyrn", "ProtectHome=yes\n", "PrivateTmp=no\n"},
    };
    for (const auto& c : cases) {
        std::string text = systemdUnitText(settingsFor(c.dir));
        EXPECT_NE(text.find(c.protectHome), std::string::npos) << c.dir;
        EXPECT_NE(text.find(c.privateTmp), std::string::npos) << c.dir;
    }
}

TEST(SystemdUnit, ReadsTheProgramOfOtherUnits) {
    // The program is the first word only, without its arguments. Blanks before the key and
    // systemd's '-' prefix are skipped, both kinds of quotes are removed, and inside double quotes
    // a backslash escapes a quote or another backslash.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[Service]\nExecStart=/usr/bin/vyrn --flag\n", "/usr/bin/vyrn"},
        {"[Service]\n  ExecStart=-\"/opt/my \\\"x\\\\y\\\"/vyrn\" a\n", "/opt/my \"x\\y\"/vyrn"},
        {"[Service]\nExecStart='/opt/a b/vyrn'\n", "/opt/a b/vyrn"},
    };
    for (const auto& [text, program] : cases) {
        auto executable = unitExecutable(text);
        ASSERT_TRUE(executable.ok()) << text << executable.error().text();
        EXPECT_EQ(*executable, program);
    }
    // No ExecStart= at all, a quote that never closes, and the specifier %h each give an error
    // instead of a wrong path.
    for (std::string broken : {"[Service]\nType=notify\n", "ExecStart=\"/opt/vyrn\n", "ExecStart=%h/vyrn\n"}) {
        EXPECT_FALSE(unitExecutable(broken).ok()) << broken;
    }
}

TEST(SystemdUnit, DirectoriesSystemdCannotRunFrom) {
    // Blanks inside the path are fine, even right after a slash, and so are '%' and '$'.
    for (std::string dir : {"/opt/vyrn", "/opt/my vyrn%$", "/opt/ a"}) EXPECT_TRUE(systemdTakesDirectory(dir)) << dir;
    // WorkingDirectory= is written without quotes, so a newline would end the value early and a
    // final blank would be lost when systemd strips the line.
    for (std::string dir : {"/opt/a\"b", "/opt/a'b", "/opt/a\\b", "/opt/a\nb", "/opt/a\tb", "/opt/vyrn "}) {
        EXPECT_FALSE(systemdTakesDirectory(dir)) << dir;
    }
}

// systemd's own reading of the unit, where the tool is installed: it finds the program through
// the escaped path, or fails.
TEST(SystemdUnit, SystemdAnalyzeVerifiesTheUnit) {
    const fs::path analyze = "/usr/bin/systemd-analyze";
    if (!fs::exists(analyze)) {
        // scripts/setup installs it, so in CI the check must run.
        const char* ci = std::getenv("CI");
        // FAIL() returns from the test, so the skip below is reached only when CI is unset or not
        // "true".
        if (ci && std::string_view(ci) == "true") FAIL() << "no " << analyze << " in CI";
        GTEST_SKIP() << "no " << analyze;
    }
    testing::TempDir temp;
    // One name with a blank, a '%' and a '$', so systemd itself judges all three ways of writing
    // them.
    const fs::path dir = temp.path() / "my vyrn%1$x";
    fs::create_directories(dir);
    // The verification wants an executable file at the path in ExecStart=. The temporary stream
    // closes at the end of the statement, so the file is complete before its permissions are set.
    std::ofstream(dir / "vyrn") << "#!/bin/sh\n";
    fs::permissions(dir / "vyrn", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path unit = temp.path() / "vyrn.service";
    std::ofstream(unit) << systemdUnitText(settingsFor(dir.string()));

    auto verified = systemCommandRunner()->run({analyze.string(), "verify", unit.string()});

    ASSERT_TRUE(verified.ok()) << verified.error().text();
    EXPECT_EQ(verified->exitStatus, 0) << verified->output;
    // A warning may come with exit status 0, so the output must be empty as well.
    EXPECT_EQ(verified->output, "");
}

}  // namespace
}  // namespace vyrn::service
