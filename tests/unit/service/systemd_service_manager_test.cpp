// The systemd service manager against a scripted systemctl, getent, useradd and chown, with a
// temporary directory as the machine's file system and the pauses recorded instead of waited.
#include "service/systemd_service_manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "service/systemd_unit.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "unit/service/fake_command_runner.hpp"
#include "unit/service/service_test_files.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;
using Lines = std::vector<std::string>;

// These command lines serve twice: as keys when a test scripts the answers, and as the text
// expected in the list of commands that were run.
const std::string kLoadState = "systemctl show --property=LoadState --value vyrn.service";
const std::string kActiveState = "systemctl show --property=ActiveState --value vyrn.service";

using testfiles::errorText;
using testfiles::filesUnder;
using testfiles::readFile;
using testfiles::writeFile;

// The heading is followed by one "made:" line for each thing the installer created, as a path
// relative to the install directory, with "." for the directory itself. A heading with no such
// lines records that everything was there before.
const std::string kMarkerHeading =
    "made by the vyrn installer; uninstall removes the program and, of the rest, only what is listed as made\n";
// The marker of an install into a directory it made, and the one every earlier release wrote.
const std::string kMadeAllMarker = kMarkerHeading + "made: .\nmade: etc\nmade: etc/config.json\nmade: var\n";
const std::string kEarlierMarker = "made by the vyrn installer; uninstall may remove this directory\n";

// The mask drops the file type and keeps the permission bits. A path that cannot be read gives 0,
// which matches none of the modes expected here, so a missing file fails the comparison.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The settings an install into dir should end up with. The port capability keeps its default; the
// test of privileged ports sets it itself.
UnitSettings unitFor(const fs::path& dir) {
    UnitSettings settings;
    settings.executable = (dir / "vyrn").string();
    settings.workingDirectory = dir.string();
    settings.user = "vyrn";
    return settings;
}

// Turns each output into the answer of a command that ended with exit code 0, in the order in
// which the looks will consume them.
std::vector<FakeCommandRunner::Answer> answers(const std::vector<std::string>& outputs) {
    std::vector<FakeCommandRunner::Answer> all;
    for (const auto& output : outputs) all.emplace_back(exited(0, output));
    return all;
}

// One machine: a temporary root holding the unit directory, the program to install and the
// install directories, with the system's programs scripted on a FakeCommandRunner.
class Host {
public:
    // The tests compare paths as text in messages, logs and commands, so links in the temporary
    // path are resolved once here to make both sides spell it alike.
    Host() : root_(fs::canonical(temp_.path())) {
        fs::create_directories(unitDirectory());
        writeFile(source(), "new program");
        auto runner = std::make_unique<FakeCommandRunner>();
        // The manager takes ownership of the runner on the next line. This plain pointer is kept
        // so that tests can still script it and read its commands, and it is valid as long as the
        // manager lives.
        runner_ = runner.get();
        // The pause callback holds a pointer to this Host, so a Host has to stay where it was
        // constructed.
        manager_ = std::make_unique<SystemdServiceManager>(std::move(runner), SystemdLayout{unitDirectory(), "vyrn"},
                                                           [this](Millis pause) { pauses_.push_back(pause); });
        // Unless a test says otherwise: no such service, and the account exists.
        runner_->script(kLoadState, {exited(0, "not-found")});
        // Exit code 0 with a passwd line means that the account exists, so useradd is not expected
        // unless a test scripts another answer.
        runner_->script("getent passwd vyrn", {exited(0, "vyrn:x:999:999::/opt/vyrn:/usr/sbin/nologin")});
    }

    // The argument must be relative: joining an absolute path would replace the root and lead out
    // of the temporary directory.
    fs::path path(std::string_view relative) const { return root_ / relative; }
    fs::path unitDirectory() const { return path("units"); }
    fs::path unitFile() const { return unitDirectory() / "vyrn.service"; }
    fs::path source() const { return path("build/vyrn"); }
    FakeCommandRunner& system() { return *runner_; }
    SystemdServiceManager& manager() { return *manager_; }
    const std::vector<Millis>& pauses() const { return pauses_; }

    platform::Status install(const fs::path& dir, std::string_view port = "9000") {
        return manager_->installService("vyrn", source().string(), port, dir.string());
    }

    // What an earlier install into dir left: its program, its unit, and the marker if asked (one
    // that records making the directory, etc/, config.json and var/).
    void installedBefore(const fs::path& dir, bool marker) {
        // Writes neither etc/ nor var/, so a test that needs old data adds it itself. It also
        // leaves the service unregistered; serviceLoaded has to be called for the manager to see
        // it.
        writeFile(dir / "vyrn", "old program");
        if (marker) writeFile(dir / ".vyrn-installed", kMadeAllMarker);
        writeFile(unitFile(), systemdUnitText(unitFor(dir)));
    }

    // The service is registered and shows these states in turn, the last from then on.
    void serviceLoaded(const std::vector<std::string>& states) {
        // Scripting a command again replaces its earlier answers, here the "not-found" of the
        // constructor. The number of states matters, since each look at ActiveState uses up one
        // until the last, which then repeats.
        runner_->script(kLoadState, {exited(0, "loaded")});
        runner_->script(kActiveState, answers(states));
    }

private:
    // Members are destroyed in reverse order, so the manager goes first, while the recorded pauses
    // and the temporary directory it refers to still exist.
    testing::TempDir temp_;
    fs::path root_;
    FakeCommandRunner* runner_ = nullptr;
    std::vector<Millis> pauses_;
    std::unique_ptr<SystemdServiceManager> manager_;
};

TEST(SystemdServiceManager, FreshInstallCopiesConfiguresAndRegisters) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    // getent's exit code 2 means that the name was not found, which is what makes the install
    // create the account.
    host.system().script("getent passwd vyrn", {exited(2)});
    const fs::path dir = host.path("opt/vyrn");

    auto installed = host.install(dir);

    ASSERT_TRUE(installed.ok()) << installed.error().text();
    // The order matters: the account must exist before chown names it, and systemd must reload its
    // units before it can enable the new one. The chown covers etc/ and var/ but not the program,
    // so the service's account does not come to own the file it runs.
    EXPECT_EQ(host.system().commands(), (Lines{kLoadState, "getent passwd vyrn",
                                               "useradd --system --no-create-home --home-dir " + dir.string() +
                                                   " --shell /usr/sbin/nologin --user-group vyrn",
                                               "chown -R vyrn:vyrn " + dir.string() + "/etc " + dir.string() + "/var",
                                               "systemctl daemon-reload", "systemctl enable vyrn.service"}));
    EXPECT_EQ(readFile(host.unitFile()), systemdUnitText(unitFor(dir)));
    EXPECT_EQ(modeOf(host.unitFile()), 0644u);
    EXPECT_EQ(readFile(dir / "vyrn"), "new program");
    EXPECT_EQ(modeOf(dir / "vyrn"), 0755u);
    EXPECT_EQ(modeOf(dir), 0755u);
    EXPECT_EQ(readFile(dir / "etc/config.json"), "{\"Port\":\"9000\"}\n");
    EXPECT_TRUE(fs::is_directory(dir / "var"));
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    // The program is first copied to this name and then renamed into place; a finished install
    // leaves no copy behind.
    EXPECT_FALSE(fs::exists(dir / "vyrn.new"));
    // There was no service to stop, so nothing had to be waited for.
    EXPECT_TRUE(host.pauses().empty());
    EXPECT_EQ(logs.linesWithoutTime(),
              (Lines{"level=INFO msg=\"Service installation completed. The service will start automatically on "
                     "system boot.\"",
                     "level=INFO msg=\"To start the service immediately, run: vyrn -s\""}));
}

// The service runs as its own account: a directory it cannot pass through would make it fail at
// every start, and systemd would start it again every 30 s for ever. Refused before anything.
TEST(SystemdServiceManager, ADirectoryTheServiceAccountCannotReachIsRefusedBeforeAnythingChanges) {
    struct Case {
        std::string name;
        std::string closed;  // the directory made 0700, relative to the machine's root
        std::string dir;
    };
    // In the first two cases the target does not exist yet and the obstacle is a directory above
    // it. The error must name that closed directory, not the one asked for.
    const std::vector<Case> cases = {
        {"under a private home", "root", "root/vyrn"},
        {"deeper under it", "root", "root/apps/vyrn"},
        {"the directory itself", "srv/vyrn", "srv/vyrn"},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        // Only the closed directory is made here; the target is left missing where it lies deeper,
        // so the check has to look at the part of the path that exists.
        fs::create_directories(host.path(c.closed));
        ASSERT_EQ(::chmod(host.path(c.closed).c_str(), 0700), 0);

        auto installed = host.install(host.path(c.dir));

        EXPECT_EQ(errorText(installed), "refusing to install into " + host.path(c.dir).string() +
                                            ": the service account vyrn cannot enter " + host.path(c.closed).string() +
                                            " (mode 0700); choose a directory it can reach, such as /opt/vyrn")
            << c.name;
        // Not even the question whether the service exists was asked, so the refusal comes before
        // the first command.
        EXPECT_TRUE(host.system().commands().empty()) << c.name;
        // An empty listing shows that no part of the target directory was created before the
        // refusal.
        EXPECT_EQ(filesUnder(host.path(c.closed)), Lines{}) << c.name;
        EXPECT_FALSE(fs::exists(host.unitFile())) << c.name;
    }
}

// A port below 1024 needs CAP_NET_BIND_SERVICE, which the service's account lacks: the unit gives
// it that one capability, and only then. The port is the one in force, a kept config.json's.
TEST(SystemdServiceManager, APrivilegedPortGetsTheOneCapabilityToBindIt) {
    struct Case {
        std::string name;
        std::string keptConfig;  // empty: none there before
        std::string port;
        bool capability;
    };
    // 1023 and 1024 are the two sides of the boundary. The kept files show which port decides: a
    // kept 443 gives the capability although 9000 is asked for, a kept 8080 gives none although 80
    // is asked for, and a file without a port leaves the decision to the argument.
    const std::vector<Case> cases = {
        {"port 80", "", "80", true},
        {"port 1023", "", "1023", true},
        {"port 1024", "", "1024", false},
        {"port 8080", "", "8080", false},
        {"a kept config.json's port 443 stays in force", "{\"Port\":\"443\"}\n", "9000", true},
        {"in any letter case", "{\"port\":\"443\",\"debug\":\"false\"}\n", "9000", true},
        {"a kept config.json's port 8080 stays in force", "{\"Port\":\"8080\"}\n", "80", false},
        {"a config.json without a port", "{\"debug\":\"true\"}\n", "80", true},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture quiet;
        const fs::path dir = host.path("opt/vyrn");
        if (!c.keptConfig.empty()) writeFile(dir / "etc/config.json", c.keptConfig);

        ASSERT_EQ(errorText(host.install(dir, c.port)), "") << c.name;

        UnitSettings expected = unitFor(dir);
        // This flag is the one setting that differs between the cases, so the whole unit can be
        // compared and not just one line of it.
        expected.bindsPrivilegedPort = c.capability;
        EXPECT_EQ(readFile(host.unitFile()), systemdUnitText(expected)) << c.name;
        // The comparison above builds both sides with the same function and would pass even if
        // that function ignored the flag. Looking for the capability's name in the text closes
        // that gap.
        EXPECT_EQ(readFile(host.unitFile()).find("CAP_NET_BIND_SERVICE") != std::string::npos, c.capability) << c.name;
    }
}

TEST(SystemdServiceManager, InstallKeepsAnExistingConfigAndAccount) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    writeFile(dir / "etc/config.json", "{\"Port\":\"7001\",\"debug\":\"true\"}\n");

    // The port asked for differs from the one in the file on purpose: had the install rewritten
    // the file, 9000 would show up below.
    ASSERT_TRUE(host.install(dir, "9000").ok());

    EXPECT_EQ(readFile(dir / "etc/config.json"), "{\"Port\":\"7001\",\"debug\":\"true\"}\n");
    // The etc/ that was there keeps its owner; only the var/ the installer made goes to the service.
    EXPECT_EQ(host.system().commands(),
              (Lines{kLoadState, "getent passwd vyrn", "chown -R vyrn:vyrn " + dir.string() + "/var",
                     "systemctl daemon-reload", "systemctl enable vyrn.service"}));
    EXPECT_TRUE(logs.contains("level=WARN msg=\"Directory left with its owner\" path=" + dir.string() + "/etc"));
}

// An install into a directory that has etc/ and var/ of its own (/usr/local) hands none of them
// to the service's account, now or at a reinstall.
TEST(SystemdServiceManager, DirectoriesThatWereThereKeepTheirOwner) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("usr/local");
    // Writing these files creates etc/ and var/ before the first install, so the installer has
    // made neither of them.
    writeFile(dir / "etc/other.conf", "x");
    writeFile(dir / "var/other.log", "x");

    ASSERT_EQ(errorText(host.install(dir)), "");
    // The fake system does not react to "systemctl enable", so the test itself has to say that the
    // service is registered before it installs again.
    host.serviceLoaded({"inactive"});
    ASSERT_EQ(errorText(host.install(dir)), "");

    // The list holds the commands of both installs, so a chown in either of them would be caught.
    for (const auto& command : host.system().commands()) {
        EXPECT_FALSE(command.starts_with("chown")) << command;
    }
    EXPECT_TRUE(logs.contains("level=WARN msg=\"Directory left with its owner\" path=" + dir.string() + "/var"));
}

TEST(SystemdServiceManager, ReinstallInPlaceStopsTheServiceAndKeepsItsData) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    host.installedBefore(dir, true);
    writeFile(dir / "etc/config.json", "{\"Port\":\"7001\"}\n");
    writeFile(dir / "var/nxrules.db", "rules");
    // The first state makes the install ask for a stop, and the next three answer the looks while
    // it waits. "inactive" then repeats for the look after the waiting and for the one before the
    // unit is disabled.
    host.serviceLoaded({"active", "deactivating", "deactivating", "inactive"});

    auto installed = host.install(dir);

    ASSERT_TRUE(installed.ok()) << installed.error().text();
    EXPECT_EQ(host.system().commands(),
              (Lines{kLoadState, kActiveState, "systemctl stop --no-block vyrn.service", kActiveState, kActiveState,
                     kActiveState, kActiveState, "getent passwd vyrn",
                     "chown -R vyrn:vyrn " + dir.string() + "/etc " + dir.string() + "/var", kActiveState,
                     "systemctl disable vyrn.service", "systemctl daemon-reload", "systemctl enable vyrn.service"}));
    // Three pauses of 500 ms belong to the three waiting looks. The pause of 1000 ms follows an
    // update's stop phase and occurs even when the service was already inactive, as the next test
    // shows.
    EXPECT_EQ(host.pauses(), (std::vector<Millis>{500ms, 500ms, 500ms, 1000ms}));
    // The program is replaced while the configuration and the database keep their content, which
    // is the point of a reinstall in place.
    EXPECT_EQ(readFile(dir / "vyrn"), "new program");
    EXPECT_EQ(readFile(dir / "etc/config.json"), "{\"Port\":\"7001\"}\n");
    EXPECT_EQ(readFile(dir / "var/nxrules.db"), "rules");
    EXPECT_EQ(readFile(host.unitFile()), systemdUnitText(unitFor(dir)));
    EXPECT_TRUE(logs.contains("msg=\"Service stopped successfully\""));
    // etc/ and var/ existed, yet the marker lists them as made by the installer. So they were
    // handed to the service again in the chown above, without the warning about a directory left
    // with its owner.
    EXPECT_FALSE(logs.contains("level=WARN"));
}

TEST(SystemdServiceManager, ReinstallElsewhereRemovesOnlyAMarkedOldDirectory) {
    struct Case {
        std::string name;
        std::string oldDir;
        bool marker;
        std::string newDir;
        std::string reasonKept;  // empty: the old directory goes
    };
    // The last two cases carry a marker and are still kept, because one directory lies within the
    // other: cleaning "old" would reach into the new install at "old/new", and cleaning
    // "opt/vyrn/etc" would reach into the new one at "opt/vyrn".
    const std::vector<Case> cases = {
        {"marked", "old/vyrn", true, "opt/vyrn", ""},
        {"unmarked", "old/vyrn", false, "opt/vyrn", "it holds no installer marker"},
        {"new one inside", "old", true, "old/new", "it contains the new install directory"},
        {"old one inside", "opt/vyrn/etc", true, "opt/vyrn", "it is inside the new install directory"},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path oldDir = host.path(c.oldDir);
        const fs::path newDir = host.path(c.newDir);
        host.installedBefore(oldDir, c.marker);
        // The old port differs from the default 9000, so the check further down can tell that the
        // new directory got a fresh configuration and not a copy of this one.
        writeFile(oldDir / "etc" / "config.json", "{\"Port\":\"7000\"}\n");
        writeFile(oldDir / "var" / "nxrules.db", "old data");
        host.serviceLoaded({"inactive"});

        auto installed = host.install(newDir);

        ASSERT_TRUE(installed.ok()) << c.name << ": " << installed.error().text();
        // The service was inactive from the start, so no waiting looks were needed and just the
        // fixed pause remains.
        EXPECT_EQ(host.pauses(), std::vector<Millis>{1000ms}) << c.name;
        EXPECT_EQ(readFile(host.unitFile()), systemdUnitText(unitFor(newDir))) << c.name;
        EXPECT_EQ(readFile(newDir / "vyrn"), "new program") << c.name;
        if (c.reasonKept.empty()) {
            // The old program goes; its configuration and database stay for the administrator, and
            // the marker with them, recording that the installer made them.
            EXPECT_FALSE(fs::exists(oldDir / "vyrn")) << c.name;
            EXPECT_EQ(readFile(oldDir / ".vyrn-installed"), kMadeAllMarker) << c.name;
            EXPECT_EQ(readFile(oldDir / "var" / "nxrules.db"), "old data") << c.name;
            EXPECT_EQ(readFile(oldDir / "etc" / "config.json"), "{\"Port\":\"7000\"}\n") << c.name;
            EXPECT_EQ(readFile(newDir / "etc" / "config.json"), "{\"Port\":\"9000\"}\n") << c.name;
            EXPECT_TRUE(logs.contains("msg=\"Removing old installation directory\" path=" + oldDir.string())) << c.name;
            EXPECT_TRUE(logs.contains("msg=\"Configuration and database kept\" path=" + oldDir.string())) << c.name;
        } else {
            // A directory that is kept also keeps its old program, and the warning gives the
            // reason.
            EXPECT_EQ(readFile(oldDir / "vyrn"), "old program") << c.name;
            EXPECT_TRUE(logs.contains("level=WARN msg=\"Old installation directory left in place\" path=" +
                                      oldDir.string() + " reason=\"" + c.reasonKept + "\""))
                << c.name;
        }
    }
}

// Three installs in a row, each over the last: in place the data survive; moved elsewhere the
// first directory loses its program because the installer's marker says it made it.
TEST(SystemdServiceManager, InstallTwiceInPlaceThenElsewhere) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path first = host.path("opt/vyrn");
    const fs::path second = host.path("srv/vyrn");

    ASSERT_EQ(errorText(host.install(first, "9000")), "");
    writeFile(first / "var/nxrules.db", "rules");
    // From here on the manager sees a registered service that is not running, so both later
    // installs take the path of an update.
    host.serviceLoaded({"inactive"});
    // Port 9100 has no effect, since the configuration written by the first install is in force.
    ASSERT_EQ(errorText(host.install(first, "9100")), "");
    EXPECT_EQ(readFile(first / "etc/config.json"), "{\"Port\":\"9000\"}\n");  // the first port stays
    EXPECT_EQ(readFile(first / "var/nxrules.db"), "rules");
    EXPECT_TRUE(fs::exists(first / ".vyrn-installed"));

    // The new directory has no configuration yet, so this time the port given is written: 9200
    // here, while the first directory keeps its own file.
    ASSERT_EQ(errorText(host.install(second, "9200")), "");
    EXPECT_FALSE(fs::exists(first / "vyrn"));
    EXPECT_EQ(readFile(first / "var/nxrules.db"), "rules");
    EXPECT_EQ(readFile(second / "vyrn"), "new program");
    EXPECT_EQ(readFile(second / "etc/config.json"), "{\"Port\":\"9200\"}\n");
    EXPECT_EQ(readFile(host.unitFile()), systemdUnitText(unitFor(second)));
    // No warning appears because the marker of the first directory lets the installer remove its
    // program, and because etc/ and var/ in both places were made by the installer.
    EXPECT_FALSE(logs.contains("level=WARN"));
}

TEST(SystemdServiceManager, AnUpdateEndsWhenTheServiceNeverStops) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    host.installedBefore(dir, true);
    // A single state repeats for every look, so this service stays active however long the install
    // waits.
    host.serviceLoaded({"active"});

    auto installed = host.install(dir);

    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().text(), "service failed to stop within timeout period");
    // 40 s: the service's own stop bound, the 5 s it announces beyond, and 5 s for the process.
    EXPECT_EQ(host.pauses(), std::vector<Millis>(80, 500ms));
    // The registration, the first state, the stop, 80 waiting looks and the last look.
    EXPECT_EQ(host.system().commands().size(), 1u + 1 + 1 + 80 + 1);
    // The log ends with the waiting line: neither the success of the stop nor the completion of
    // the install is reported.
    EXPECT_EQ(logs.linesWithoutTime(), (Lines{"level=INFO msg=\"Service exists, stopping for update...\"",
                                              "level=INFO msg=\"Stopping existing service for update...\"",
                                              "level=INFO msg=\"Waiting for service to stop...\""}));
    // The stop comes before the copying, so an update that gives up here has left the old program
    // in place.
    EXPECT_EQ(readFile(dir / "vyrn"), "old program");
}

TEST(SystemdServiceManager, ABusyDestinationIsTriedThreeTimes) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Warn);
    const fs::path dir = host.path("opt/vyrn");
    // A directory where the program goes: every attempt fails when renaming the copy into place.
    fs::create_directories(dir / "vyrn");
    // The copy itself succeeds; it is the rename of a file over a directory that the system
    // refuses. The message therefore names both paths.
    const std::string failure = "rename " + dir.string() + "/vyrn.new " + dir.string() + "/vyrn: Is a directory";

    auto installed = host.install(dir);

    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().text(), "failed to create destination executable after retries: " + failure);
    // Three attempts have two pauses between them; after the last one the install gives up without
    // waiting.
    EXPECT_EQ(host.pauses(), (std::vector<Millis>{2000ms, 2000ms}));
    const std::string warning = "level=WARN msg=\"File appears to be in use, retrying...\" attempt=";
    const std::string err = " err=" + platform::detail::quoteIfNeeded(failure);
    // The first two failures are logged as warnings with their attempt number. The third is
    // returned as the error and not logged as another warning.
    EXPECT_EQ(logs.linesWithoutTime(), (Lines{warning + "1" + err, warning + "2" + err}));
    // The copy is cleaned up after the failed attempts.
    EXPECT_FALSE(fs::exists(dir / "vyrn.new"));
    // The copying comes before the account, the ownership and the unit, so a failure there leaves
    // nothing registered.
    EXPECT_EQ(host.system().commands(), Lines{kLoadState});
}

TEST(SystemdServiceManager, InstallChecksItsInputFirst) {
    struct Case {
        std::string port;
        std::string dir;
        std::string error;
    };
    // The common end of the port errors; each case puts the opening words and the rejected text
    // before it.
    const std::string portError = "\": must be a whole number from 1 to 65535";
    // The ports cover both ends of the range, trailing letters, too many digits and an empty text.
    // The directories "/usr/" and "/opt/../etc" show that a path is brought into its plain form
    // before it is judged, since the errors name "/usr" and "/etc".
    const std::vector<Case> cases = {
        {"0", "/opt/vyrn", "invalid port \"0" + portError},
        {"65536", "/opt/vyrn", "invalid port \"65536" + portError},
        {"080a", "/opt/vyrn", "invalid port \"080a" + portError},
        {"123456", "/opt/vyrn", "invalid port \"123456" + portError},
        {"", "/opt/vyrn", "invalid port \"" + portError},
        {"9000", "/", "refusing to install into /"},
        {"9000", "/usr/", "refusing to install into /usr"},
        {"9000", "/opt/../etc", "refusing to install into /etc"},
        {"9000", "/opt/vy\"rn",
         "refusing to install into /opt/vy\"rn: systemd runs no service from a path with quotes, backslashes, control "
         "characters or a final space"},
    };
    for (const auto& c : cases) {
        Host host;
        // Calls the manager directly, because Host's helper is meant for directories below the
        // temporary root and these are paths of the real machine.
        auto installed = host.manager().installService("vyrn", host.source().string(), c.port, c.dir);
        ASSERT_FALSE(installed.ok()) << c.port << " " << c.dir;
        EXPECT_EQ(installed.error().text(), c.error);
        // That no command was run shows that the input is judged before the service is looked up.
        EXPECT_TRUE(host.system().commands().empty()) << c.error;
    }
}

TEST(SystemdServiceManager, UninstallKeepsTheDataUnlessPurged) {
    // Both runs start from the same installation and expect the same commands; they differ in what
    // is left of the directory.
    for (bool purge : {false, true}) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("opt/vyrn");
        host.installedBefore(dir, true);
        writeFile(dir / "etc/config.json", "{\"Port\":\"7001\"}\n");
        writeFile(dir / "var/nxrules.db", "rules");
        // An interrupted install can leave this copy behind. Neither run lists it among what is
        // kept, so an uninstall removes it along with the program.
        writeFile(dir / "vyrn.new", "a copy left by a crash");
        // "active" answers the look before the stop and "inactive" the first look after it, which
        // gives a single pause of 300 ms.
        host.serviceLoaded({"active", "inactive"});

        auto uninstalled = host.manager().uninstallService("vyrn", purge);

        ASSERT_TRUE(uninstalled.ok()) << purge << ": " << uninstalled.error().text();
        EXPECT_EQ(host.system().commands(),
                  (Lines{kLoadState, kActiveState, "systemctl stop --no-block vyrn.service", kActiveState,
                         "systemctl disable vyrn.service", "systemctl daemon-reload"}));
        EXPECT_EQ(host.pauses(), std::vector<Millis>{300ms});
        EXPECT_FALSE(fs::exists(host.unitFile()));
        if (purge) {
            // The whole directory can go because the marker records it as made by the installer
            // and nothing foreign lies in it.
            EXPECT_FALSE(fs::exists(dir));
        } else {
            Lines left;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                left.push_back(fs::relative(entry.path(), dir).string());
            }
            std::sort(left.begin(), left.end());
            // The marker stays with the kept data, so a later install or purge still knows what
            // the installer made.
            EXPECT_EQ(left, (Lines{".vyrn-installed", "etc", "etc/config.json", "var", "var/nxrules.db"}));
            EXPECT_TRUE(logs.contains("level=INFO msg=\"Configuration and database kept\" path=" + dir.string()));
        }
    }
}

TEST(SystemdServiceManager, UninstallLeavesADirectoryTheInstallerDidNotMake) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    host.installedBefore(dir, false);
    host.serviceLoaded({"inactive"});

    // Purge is asked for on purpose: without a marker even that must not touch the directory.
    ASSERT_TRUE(host.manager().uninstallService("vyrn", true).ok());

    // The service itself is still uninstalled: its unit file is gone while the program stays.
    EXPECT_EQ(readFile(dir / "vyrn"), "old program");
    EXPECT_FALSE(fs::exists(host.unitFile()));
    EXPECT_TRUE(logs.contains("level=WARN msg=\"Installation directory left in place\" path=" + dir.string() +
                              " reason=\"it holds no installer marker\""));
}

// The Debian package's installation: its unit lies elsewhere than the installer writes units, its
// etc/ and var/ are links to /etc/opt/vyrn and /var/opt/vyrn, and it holds no marker. An
// uninstall, even with --purge, removes none of the package's files.
TEST(SystemdServiceManager, UninstallRemovesNothingOfThePackagesInstallation) {
    Host host;
    const fs::path dir = host.path("opt/vyrn");
    writeFile(dir / "vyrn", "packaged program");
    writeFile(host.path("etc/opt/vyrn/config.json"), "{\"Port\":\"8080\"}\n");
    writeFile(host.path("var/opt/vyrn/nxrules.db"), "rules");
    fs::create_directory_symlink(host.path("etc/opt/vyrn"), dir / "etc");
    fs::create_directory_symlink(host.path("var/opt/vyrn"), dir / "var");
    // The service is registered, but no unit file was written to the directory the manager uses.
    // Reading the service's configuration therefore fails, and the uninstall ends there.
    host.serviceLoaded({"inactive"});

    auto uninstalled = host.manager().uninstallService("vyrn", true);

    ASSERT_FALSE(uninstalled.ok());
    EXPECT_TRUE(uninstalled.error().text().starts_with("failed to get service configuration: "))
        << uninstalled.error().text();
    EXPECT_EQ(readFile(dir / "vyrn"), "packaged program");
    // The links themselves must survive as well as the files behind them, which the next two
    // checks read through the links.
    EXPECT_TRUE(fs::is_symlink(dir / "etc") && fs::is_symlink(dir / "var"));
    EXPECT_EQ(readFile(dir / "etc/config.json"), "{\"Port\":\"8080\"}\n");
    EXPECT_EQ(readFile(dir / "var/nxrules.db"), "rules");
    // The uninstall fails before it disables anything, so the package's service still starts at
    // boot.
    EXPECT_EQ(
        std::count(host.system().commands().begin(), host.system().commands().end(), "systemctl disable vyrn.service"),
        0);
}

// The directory named already held the administrator's own files: no removal takes them, and the
// directory keeps its mode.
TEST(SystemdServiceManager, FilesTheInstallerDidNotPlaceSurviveEveryRemoval) {
    enum class Removal { Uninstall, Purge, InstallElsewhere };
    struct Case {
        std::string name;
        Removal removal;
        Lines left;
    };
    // The names are in sorted order, as filesUnder returns them. The program is missing from the
    // list, and the marker stays because the data it describes stays too.
    const Lines dataKept = {".vyrn-installed", "etc", "etc/config.json", "notes.txt", "scripts",
                            "scripts/run.sh",  "var", "var/nxrules.db"};
    // A purge takes the data and the marker but leaves the administrator's files, and so the
    // directory that holds them. The other two removals take just the program.
    const std::vector<Case> cases = {
        {"uninstall", Removal::Uninstall, dataKept},
        {"uninstall --purge", Removal::Purge, {"notes.txt", "scripts", "scripts/run.sh"}},
        {"install elsewhere", Removal::InstallElsewhere, dataKept},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("srv/tools");
        writeFile(dir / "notes.txt", "mine");
        writeFile(dir / "scripts/run.sh", "#!/bin/sh\n");
        // Not 0755, and still one the service's account may pass through.
        ASSERT_EQ(::chmod(dir.c_str(), 0751), 0);

        ASSERT_EQ(errorText(host.install(dir)), "") << c.name;
        // The installer sets 0755 on directories it makes; one that it found keeps the mode it
        // had.
        EXPECT_EQ(modeOf(dir), 0751u) << c.name;
        // Stands for the database the service would create while running. It lies in the var/ made
        // by the installer, so a purge may take it although no marker line names it.
        writeFile(dir / "var/nxrules.db", "rules");
        host.serviceLoaded({"inactive"});
        platform::Status removed;
        switch (c.removal) {
            case Removal::Uninstall: removed = host.manager().uninstallService("vyrn", false); break;
            case Removal::Purge: removed = host.manager().uninstallService("vyrn", true); break;
            // Here the removal is a side effect: installing into another directory clears the
            // program out of the old one.
            case Removal::InstallElsewhere: removed = host.install(host.path("opt/vyrn")); break;
        }

        ASSERT_EQ(errorText(removed), "") << c.name;
        EXPECT_EQ(filesUnder(dir), c.left) << c.name;
        EXPECT_EQ(readFile(dir / "notes.txt"), "mine") << c.name;
        EXPECT_EQ(readFile(dir / "scripts/run.sh"), "#!/bin/sh\n") << c.name;
        EXPECT_EQ(modeOf(dir), 0751u) << c.name;
        // Leaving the administrator's files behind is the normal outcome, so it is not reported as
        // a warning.
        EXPECT_FALSE(logs.contains("level=WARN")) << c.name;
    }
}

// The record of what the installer made outlives a reinstall in place and an uninstall that kept
// the data: the last purge takes the directory it made, not the one above it that was there.
TEST(SystemdServiceManager, ADirectoryTheInstallerMadeGoesWithThePurge) {
    Host host;
    testing::LogCapture quiet;
    // Made before the install, so this parent does not belong to the installer and has to outlive
    // the purge.
    fs::create_directories(host.path("opt"));
    const fs::path dir = host.path("opt/vyrn");

    ASSERT_EQ(errorText(host.install(dir)), "");
    host.serviceLoaded({"inactive"});
    ASSERT_EQ(errorText(host.install(dir)), "");
    // The second install found the directory, etc/ and var/ already there. The marker still lists
    // them as made, so the earlier record was carried over and not written anew from what exists.
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", false)), "");
    // var/ is kept although it is empty, and the marker stays with it.
    EXPECT_EQ(filesUnder(dir), (Lines{".vyrn-installed", "etc", "etc/config.json", "var"}));
    // The fake system does not follow the uninstall, so the test reports the service as gone by
    // hand. The next install is then a first install into a directory with data left over.
    host.system().script(kLoadState, {exited(0, "not-found")});
    ASSERT_EQ(errorText(host.install(dir)), "");
    // The record also survives this round, which is what lets the purge below remove the directory
    // itself.
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    host.serviceLoaded({"inactive"});
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", true)), "");

    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::is_directory(host.path("opt")));
}

// Earlier releases wrote the same marker into every install directory, made or found, so it says
// nothing of what was made: only the program goes, and a purge leaves the data with a warning.
TEST(SystemdServiceManager, AnEarlierReleasesMarkerLetsOnlyTheProgramGo) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    // Installs without the current marker, so that the one of the earlier releases can be written
    // in its place.
    host.installedBefore(dir, false);
    writeFile(dir / ".vyrn-installed", kEarlierMarker);
    writeFile(dir / "etc/config.json", "{\"Port\":\"7001\"}\n");
    writeFile(dir / "var/nxrules.db", "rules");
    writeFile(dir / "notes.txt", "mine");
    host.serviceLoaded({"inactive"});

    ASSERT_EQ(errorText(host.install(dir)), "");
    // The install replaces the old text by the current heading with no "made:" lines, because
    // everything was there when it ran.
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMarkerHeading);
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", true)), "");

    // The program and the marker are gone. The purge leaves etc/ and var/ with their content,
    // since the marker does not name them as made.
    EXPECT_EQ(filesUnder(dir), (Lines{"etc", "etc/config.json", "notes.txt", "var", "var/nxrules.db"}));
    for (const char* kept : {"etc", "var"}) {
        EXPECT_TRUE(logs.contains("level=WARN msg=\"Left in place\" path=" + (dir / kept).string() +
                                  " reason=\"it was there before the install\""))
            << kept;
    }
}

TEST(SystemdServiceManager, DirectoriesTheInstallerMakesAreOpenToTheServiceWhateverTheUmask) {
    Host host;
    testing::LogCapture quiet;
    // With this umask a directory created as 0755 would come out as 0700 and shut the service's
    // account out. The umask belongs to the whole process, so the old one is put back before any
    // check can leave the test early.
    const mode_t previous = ::umask(077);
    auto installed = host.install(host.path("opt/company/vyrn"));
    ::umask(previous);

    ASSERT_EQ(errorText(installed), "");
    // The parents above the install directory are checked too, since the service's account has to
    // pass through each of them.
    for (const char* made :
         {"opt", "opt/company", "opt/company/vyrn", "opt/company/vyrn/etc", "opt/company/vyrn/var"}) {
        EXPECT_EQ(modeOf(host.path(made)), 0755u) << made;
    }
}

TEST(SystemdServiceManager, ControlNeedsALoadedService) {
    // Each operation is called through the ServiceManager interface, so one loop can cover all
    // three.
    const std::vector<std::pair<std::string, std::function<platform::Status(ServiceManager&)>>> operations = {
        {"uninstall", [](ServiceManager& m) { return m.uninstallService("vyrn", false); }},
        {"start", [](ServiceManager& m) { return m.startService("vyrn"); }},
        {"stop", [](ServiceManager& m) { return m.stopService("vyrn"); }},
    };
    for (const auto& [name, operation] : operations) {
        // The constructor's script answers "not-found", so nothing more is needed for a service
        // that is not loaded.
        Host host;
        auto status = operation(host.manager());
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().text(), "service vyrn does not exist: not loaded") << name;
        // Compared before serviceExists is called, so that commands run by that call are not
        // counted here.
        EXPECT_EQ(host.system().commands(), Lines{kLoadState}) << name;
        EXPECT_FALSE(host.manager().serviceExists("vyrn")) << name;
    }
}

TEST(SystemdServiceManager, StartAsksWithoutWaiting) {
    for (bool refused : {false, true}) {
        Host host;
        host.serviceLoaded({"inactive"});
        if (refused) {
            // The key is shorter than the command that is run, which also carries --no-block and
            // the unit's name, and still answers it.
            host.system().script("systemctl start", {exited(1, "Failed to start vyrn.service: Access denied")});
        }

        auto started = host.manager().startService("vyrn");

        // What systemctl printed is passed on unchanged as the error, with nothing put before it.
        EXPECT_EQ(errorText(started), refused ? "Failed to start vyrn.service: Access denied" : "");
        // No look at ActiveState follows the start: --no-block returns once the job is queued, and
        // the result of the job is not waited for.
        EXPECT_EQ(host.system().commands(), (Lines{kLoadState, "systemctl start --no-block vyrn.service"}));
        EXPECT_TRUE(host.pauses().empty());
    }
}

// The service's own stop may take its 30 s bound and the 5 s it announces beyond: -t waits for
// all of that and the end of the process, 40 s in looks 300 ms apart.
TEST(SystemdServiceManager, StopWaitsAsLongAsTheServiceMayTakeToStop) {
    struct Case {
        std::string name;
        std::vector<FakeCommandRunner::Answer> states;
        FakeCommandRunner::Answer stopAnswer;
        std::string error;  // empty: stopped
        std::size_t pauses;
    };
    // Gives the state "deactivating" for this many looks and then "inactive". The stop is
    // therefore seen on look number looks + 1, and since a pause comes before each look, 116 gives
    // 117 pauses, or 35.1 s.
    auto deactivatingThen = [](std::size_t looks) {
        std::vector<FakeCommandRunner::Answer> states = answers(std::vector<std::string>(looks, "deactivating"));
        states.emplace_back(exited(0, "inactive"));
        return states;
    };
    // The limit is 134 looks: 133 pauses of 300 ms make 39.9 s, just short of 40 s, and one more
    // makes 40.2 s. Even a service that stops at once costs one pause. A failed query ends the
    // waiting at the first look, and a refused stop ends it before any pause.
    const std::vector<Case> cases = {
        {"stopped at once", answers({"inactive"}), exited(0), "", 1},
        {"stopped after 35.1 s", deactivatingThen(116), exited(0), "", 117},
        {"stopped on the last look, after 40.2 s", deactivatingThen(133), exited(0), "", 134},
        {"never stopped", answers({"deactivating"}), exited(0), "service did not stop in time", 134},
        {"query failed", {exited(1, "Failed to connect to bus")}, exited(0), "service did not stop in time", 1},
        {"stop refused", answers({"active"}), exited(1, "Access denied"), "failed to stop service: Access denied", 0},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        host.system().script(kLoadState, {exited(0, "loaded")});
        host.system().script(kActiveState, c.states);
        host.system().script("systemctl stop", {c.stopAnswer});

        auto stopped = host.manager().stopService("vyrn");

        EXPECT_EQ(errorText(stopped), c.error) << c.name;
        EXPECT_EQ(host.pauses(), std::vector<Millis>(c.pauses, 300ms)) << c.name;
        // The stop directly follows the question whether the service is loaded; unlike an
        // uninstall, this operation does not look at the state first.
        EXPECT_EQ(host.system().commands().at(1), "systemctl stop --no-block vyrn.service") << c.name;
        // The waiting is announced once the stop has been accepted, so a refused stop logs no such
        // line.
        EXPECT_EQ(logs.contains("level=INFO msg=\"Waiting for service to stop...\""), c.pauses > 0) << c.name;
    }
}

// An uninstall waits as long for the stop; a service that does not stop keeps its unit and its
// files, rather than running on from files taken away under it.
TEST(SystemdServiceManager, UninstallWaitsForTheStopAndRemovesNothingWhileTheServiceRuns) {
    struct Case {
        std::string name;
        std::vector<std::string> states;  // the first answers the look before the stop
        std::string error;
        std::size_t pauses;
    };
    // The first of the 117 entries becomes "active" and answers the look before the stop. That
    // leaves 116 looks at "deactivating" and one at "inactive", which makes 117 pauses of 300 ms,
    // or 35.1 s.
    std::vector<std::string> stopsAfter35s(117, "deactivating");
    stopsAfter35s.front() = "active";
    stopsAfter35s.push_back("inactive");
    // In the second case "deactivating" repeats until the limit of 134 looks is reached. The error
    // is the one of a stop, with the uninstall's own words before it.
    const std::vector<Case> cases = {
        {"stopped after 35.1 s", stopsAfter35s, "", 117},
        {"never stopped", {"active", "deactivating"}, "failed to stop service: service did not stop in time", 134},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("opt/vyrn");
        host.installedBefore(dir, true);
        host.serviceLoaded(c.states);

        // Purge is asked for, the form that removes most, so the case that fails shows that even
        // this takes nothing from a service still running.
        EXPECT_EQ(errorText(host.manager().uninstallService("vyrn", true)), c.error) << c.name;

        EXPECT_EQ(host.pauses(), std::vector<Millis>(c.pauses, 300ms)) << c.name;
        EXPECT_TRUE(logs.contains("level=INFO msg=\"Waiting for service to stop...\"")) << c.name;
        // An expected error means that the unit and the program must still be there; no error
        // means that both must be gone.
        EXPECT_EQ(fs::exists(host.unitFile()), !c.error.empty()) << c.name;
        EXPECT_EQ(fs::exists(dir / "vyrn"), !c.error.empty()) << c.name;
        const auto& commands = host.system().commands();
        const bool disabled = std::any_of(commands.begin(), commands.end(),
                                          [](const auto& command) { return command.starts_with("systemctl disable"); });
        // Disabling comes after the stop has succeeded, so a service that would not stop also
        // stays enabled.
        EXPECT_EQ(disabled, c.error.empty()) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::service
