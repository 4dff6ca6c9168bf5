// The Windows service manager against a scripted service control manager, with a temporary
// directory as the machine's file system and the pauses recorded instead of waited.
#include "service/windows_service_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/text.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "unit/service/fake_scm_api.hpp"
#include "unit/service/fake_windows_folders.hpp"
#include "unit/service/service_test_files.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;
using Lines = std::vector<std::string>;
using State = ServiceState;

using testfiles::errorText;
using testfiles::filesUnder;
using testfiles::readFile;
using testfiles::writeFile;

// The marker is compared byte for byte. After the heading comes one "made:" line for each thing
// the installer created, relative to the install directory, with "." for the directory itself. The
// heading alone means that nothing there is recorded as made.
const std::string kMarkerHeading =
    "made by the vyrn installer; uninstall removes the program and, of the rest, only what is listed as made\n";
// The marker of an install into a directory it made, and the one every earlier release wrote.
const std::string kMadeAllMarker = kMarkerHeading + "made: .\nmade: etc\nmade: etc/config.json\nmade: var\n";
// It has no "made:" lines, so it cannot tell a folder the installer made from one it found. A
// reinstall over it writes kMarkerHeading alone.
const std::string kEarlierMarker = "made by the vyrn installer; uninstall may remove this directory\n";

// A path as the log shows it: quoted when it holds blanks, backslashes then escaped.
std::string logged(const fs::path& path) { return platform::detail::quoteIfNeeded(path.string()); }

// The form in which a command line is registered when the program's path holds a blank.
std::string inQuotes(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string upperCase(const std::string& text) { return platform::asciiUppered(text); }

// Counts lines, not occurrences: a line that holds the fragment twice counts once.
std::size_t countOf(const Lines& lines, std::string_view fragment) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.find(fragment) != line.npos; }));
}

// This line and the start hint end the log of a successful install, after whatever the removal of
// an old service or a failed recovery setting has logged.
const std::string kInstalledLog =
    "level=INFO msg=\"Service installation completed. The service will start automatically on system boot.\"";
const std::string kStartHintLog = "level=INFO msg=\"To start the service immediately, run: vyrn -s\"";

// One machine: a temporary root holding the program to install and the install directories, and
// a scripted service control manager.
class Host {
public:
    // The temporary path is made canonical first, so links in it are resolved before the tests
    // build the paths they compare.
    Host() : root_(fs::canonical(temp_.path())) {
        writeFile(source(), "new program");
        writeFile(path("build/tzdata/version"), "2026b\n");
        // Each entry gives a folder, what it is, and what a folder inside it is. The last text is
        // empty where being inside is no reason of its own. So Users is refused as "the profiles
        // folder" and Users/alice as "a user's profile folder".
        folders_.systemFolders = {{path("Windows"), "the Windows folder", ""},
                                  {path("Windows/System32"), "a system folder", ""},
                                  {path("Users"), "the profiles folder", "a user's profile folder"}};
        // The fakes work on this Host's scm_ and folders_, so a test can change an answer or an
        // error after construction and the manager sees it. The pause function holds this, so a
        // Host must stay where it was built.
        manager_ = std::make_unique<WindowsServiceManager>(std::make_unique<FakeScmApi>(scm_),
                                                           std::make_unique<FakeWindowsFolders>(folders_),
                                                           [this](Millis pause) { pauses_.push_back(pause); });
    }

    // Tests write paths with '/', and make_preferred turns them into the system's own separators,
    // so they match the text of paths in errors and logs.
    fs::path path(std::string_view relative) const { return (root_ / relative).make_preferred(); }
    fs::path source() const { return path("build/vyrn.exe"); }
    FakeScm& scm() { return scm_; }
    FakeFolders& folders() { return folders_; }
    WindowsServiceManager& manager() { return *manager_; }
    const std::vector<Millis>& pauses() const { return pauses_; }
    // Open handles are counted by the fake. Both counts must be back at zero after failures too,
    // since an open handle keeps a deleted service's name taken on Windows.
    bool handlesReleased() const { return scm_.openManagers == 0 && scm_.openServices == 0; }

    // The source is the build's program here; a test that installs from elsewhere calls the
    // manager directly. The port ends up in etc/config.json only if that file is not there yet.
    platform::Status install(const std::string& dir, std::string_view port = "9000") {
        return manager_->installService("vyrn", source().string(), port, dir);
    }

    // What an earlier install into dir left: its program, its data, its registration, and the
    // installer's marker if asked (one that records making the directory, etc\, config.json and var\).
    void installedBefore(const fs::path& dir, bool marker) {
        // Each value differs from what a new install writes: "old program" against "new program",
        // 2025a against 2026b, port 7000 against 9000. A test can thus tell a kept file from a
        // replaced one by its content.
        writeFile(dir / "vyrn.exe", "old program");
        writeFile(dir / "tzdata" / "version", "2025a\n");
        writeFile(dir / "etc" / "config.json", "{\"Port\":\"7000\"}\n");
        writeFile(dir / "var" / "nxrules.db", "old data");
        if (marker) writeFile(dir / ".vyrn-installed", kMadeAllMarker);
        // The registered command line is how the manager learns where the old install lies, so
        // this must name the same directory as the files above. It is quoted even when the path
        // holds no blank.
        scm_.registeredWith(inQuotes(dir / "vyrn.exe"));
    }

private:
    // The order of these members matters. root_ is computed from temp_, so temp_ comes first;
    // manager_ comes last, so it is destroyed before the fakes' state and the list of pauses it
    // uses.
    testing::TempDir temp_;
    fs::path root_;
    FakeScm scm_;
    FakeFolders folders_;
    std::vector<Millis> pauses_;
    std::unique_ptr<WindowsServiceManager> manager_;
};

TEST(WindowsServiceManager, FreshInstallCopiesConfiguresAndRegisters) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("Program Files/Vyrn");

    auto installed = host.install(dir.string());

    ASSERT_EQ(errorText(installed), "");
    // The lookup of an existing service comes first and fails here, so it leaves no handle to
    // close. The single "close service" belongs to the created service, whose recovery actions are
    // set before its handle goes.
    EXPECT_EQ(host.scm().calls,
              (Lines{"connect", "open vyrn", "create vyrn", "recovery", "close service", "close manager"}));
    ASSERT_TRUE(host.scm().created.has_value());
    EXPECT_EQ(host.scm().created->name, "vyrn");
    EXPECT_EQ(host.scm().created->displayName, "Vyrn Server");
    EXPECT_EQ(host.scm().created->commandLine, inQuotes(dir / "vyrn.exe"));  // the path holds a space
    // Also after a stop reported with an error code: the service's server ended by itself.
    EXPECT_EQ(host.scm().recovery, (RecoveryActions{{30s, 60s, 120s}, 86400s, true}));
    EXPECT_EQ(readFile(dir / "vyrn.exe"), "new program");
    EXPECT_EQ(readFile(dir / "etc" / "config.json"), "{\"Port\":\"9000\"}\n");
    EXPECT_TRUE(fs::is_directory(dir / "var"));
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    EXPECT_EQ(readFile(dir / "tzdata" / "version"), "2026b\n") << "the zone data goes with the program";
    // With no old service there is nothing to stop or to delete, and so nothing to wait for.
    EXPECT_TRUE(host.pauses().empty());
    EXPECT_TRUE(host.handlesReleased());
    EXPECT_EQ(logs.linesWithoutTime(), (Lines{kInstalledLog, kStartHintLog}));
}

// Every folder the installer makes gets a protected ACL before anything goes in, so that all it
// will hold inherits it: the program's folders (and parents made on the way) one that lets the
// users read and run, etc\ and var\ one for the system and the administrators alone. Folders
// that were there keep theirs.
TEST(WindowsServiceManager, FoldersTheInstallerMakesGetProtectedAclsAndOthersKeepTheirs) {
    using Access = platform::DirectoryAccess;
    using Restriction = FakeFolders::Restriction;
    struct Case {
        std::string name;
        std::function<void(Host&, const fs::path&)> arrange;
        std::string dir;
        std::vector<Restriction> restrictions;  // paths relative to the machine's root
    };
    // Only folders made by this install appear. In "Tools" the folder itself was there, so just
    // etc and var are listed; in the reinstall all of them were there, so the list is empty. The
    // flag tells whether the folder was still empty when its ACL was set.
    const std::vector<Case> cases = {
        {"a new folder in a new folder",
         [](Host&, const fs::path&) {},
         "Apps/Vyrn",
         {{"Apps", Access::Program, false},  // holds the folder made in it, which gets its own
          {"Apps/Vyrn", Access::Program, true},
          {"Apps/Vyrn/etc", Access::Private, true},
          {"Apps/Vyrn/var", Access::Private, true}}},
        {"the administrator's own folder",
         [](Host&, const fs::path& dir) { writeFile(dir / "notes.txt", "mine"); },
         "Tools",
         {{"Tools/etc", Access::Private, true}, {"Tools/var", Access::Private, true}}},
        {"a reinstall in place",
         [](Host& host, const fs::path& dir) { host.installedBefore(dir, true); },
         "Apps/Vyrn",
         {}},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture quiet;
        const fs::path dir = host.path(c.dir);
        c.arrange(host, dir);

        ASSERT_EQ(errorText(host.install(dir.string())), "") << c.name;

        // The order is compared too: a parent comes before the folder made in it, and etc before
        // var. Were a folder protected only after it was filled, its flag would be false and the
        // comparison would fail.
        std::vector<Restriction> expected;
        for (const auto& r : c.restrictions) expected.push_back({host.path(r.dir.string()), r.access, r.wasEmpty});
        EXPECT_EQ(host.folders().restrictions, expected) << c.name;
        EXPECT_EQ(readFile(dir / "vyrn.exe"), "new program") << c.name;
    }
}

TEST(WindowsServiceManager, AFolderThatCannotBeProtectedStopsTheInstall) {
    Host host;
    testing::LogCapture quiet;
    // The text is fixed and need not match the directory of this test: the manager passes it on
    // unchanged behind the name of its own step.
    host.folders().restrictError = platform::Error("protect C:\\Apps\\Vyrn: Access is denied.");
    const fs::path dir = host.path("Apps/Vyrn");

    EXPECT_EQ(errorText(host.install(dir.string())),
              "failed to create install directory: protect C:\\Apps\\Vyrn: Access is denied.");
    EXPECT_FALSE(fs::exists(dir / "vyrn.exe")) << "no program in a folder others may write";
    // The folders are protected before the program is copied and the service is created, so this
    // failure leaves neither behind.
    EXPECT_FALSE(host.scm().created.has_value());
    EXPECT_TRUE(host.handlesReleased());
}

// The system's folders come from the system (here the test's): an install there is refused
// before anything is made or registered, and no removal touches one.
TEST(WindowsServiceManager, TheSystemsFoldersAreNeverInstalledIntoNorRemoved) {
    struct Case {
        std::string dir;
        std::string reason;
    };
    // "WINDOWS/system32" is written in another letter case than the folder list, because Windows
    // names are compared without regard to case. "Users/alice" is not in the list itself and is
    // refused for lying in Users.
    const std::vector<Case> cases = {
        {"Windows", "it is the Windows folder"},
        {"WINDOWS/system32", "it is a system folder"},
        {"Users", "it is the profiles folder"},
        {"Users/alice", "it is a user's profile folder"},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path(c.dir);

        auto installed = host.install(dir.string());

        EXPECT_EQ(errorText(installed), "refusing to install into " + dir.string() + ": " + c.reason) << c.dir;
        // Not even a connection to the service manager is made. None of these folders exists on
        // disk at this point, so the refusal rests on the path alone.
        EXPECT_TRUE(host.scm().calls.empty()) << c.dir;
        EXPECT_FALSE(fs::exists(dir)) << c.dir;

        // A registration of a program there, with a marker: the uninstall leaves the folder.
        host.installedBefore(dir, true);
        // This is the strongest removal there is: a purge, with a marker that records the
        // directory itself as made. Only the check for system folders stands in its way. The
        // uninstall still succeeds, and the folder that stays is reported as a warning.
        ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", true)), "") << c.dir;
        EXPECT_EQ(readFile(dir / "vyrn.exe"), "old program") << c.dir;
        EXPECT_TRUE(logs.contains("level=WARN msg=\"Installation directory left in place\" path=" + logged(dir) +
                                  " reason=\"" + c.reason + "\""))
            << c.dir;
    }
}

TEST(WindowsServiceManager, AProgramWithoutZoneDataIsInstalledWithAWarning) {
    Host host;
    // The constructor put the zone data beside the program, so it has to be taken away here.
    fs::remove_all(host.path("build/tzdata"));
    testing::LogCapture logs(platform::LogLevel::Info);

    ASSERT_EQ(errorText(host.install(host.path("opt/vyrn").string())), "");

    // Exactly one warning, and the service is registered all the same: the zone data is not a
    // condition for the install.
    EXPECT_EQ(countOf(logs.linesWithoutTime(), "level=WARN msg=\"No zone data beside the program"), 1u);
    EXPECT_TRUE(host.scm().created.has_value());
}

TEST(WindowsServiceManager, AProgramPathWithoutBlanksIsRegisteredUnquoted) {
    Host host;
    testing::LogCapture quiet;
    const fs::path dir = host.path("opt/vyrn");

    ASSERT_EQ(errorText(host.install(dir.string())), "");

    // This holds as long as the machine's temporary directory has no blank in its own path. With
    // one, the command line would be quoted, as in the fresh install.
    EXPECT_EQ(host.scm().created->commandLine, (dir / "vyrn.exe").string());
}

TEST(WindowsServiceManager, ReinstallInPlaceStopsTheServiceAndKeepsItsData) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("Program Files/Vyrn");
    host.installedBefore(dir, true);
    // Each query takes the next state, and the last one repeats when the list is used up. The six
    // queries of this reinstall thus see Running, StopPending, StopPending, and then Stopped three
    // times.
    host.scm().statesInTurn({State::Running, State::StopPending, State::StopPending, State::Stopped});

    // Port 9100 differs from the 7000 already configured, so the check of config.json below shows
    // that a reinstall does not overwrite it.
    auto installed = host.install(dir.string(), "9100");

    ASSERT_EQ(errorText(installed), "");
    // The old registration's handle is released before the new one is made: until then Windows
    // keeps the name for the deleted service.
    EXPECT_EQ(host.scm().calls, (Lines{"connect", "open vyrn", "query", "stop", "query", "query", "query", "query",
                                       "close service", "open vyrn", "config", "query", "delete", "close service",
                                       "create vyrn", "recovery", "close service", "close manager"}));
    // A pause of 500 ms comes before each of the three looks that see StopPending, StopPending and
    // Stopped. The final second belongs to the replacing of the old service and is also spent when
    // that service was already stopped.
    EXPECT_EQ(host.pauses(), (std::vector<Millis>{500ms, 500ms, 500ms, 1000ms}));
    EXPECT_EQ(readFile(dir / "vyrn.exe"), "new program");
    EXPECT_EQ(readFile(dir / "etc" / "config.json"), "{\"Port\":\"7000\"}\n");  // the first port stays
    EXPECT_EQ(readFile(dir / "var" / "nxrules.db"), "old data");
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker) << "what the first install made stays recorded";
    EXPECT_EQ(host.scm().created->commandLine, inQuotes(dir / "vyrn.exe"));
    EXPECT_TRUE(host.handlesReleased());
    EXPECT_EQ(
        logs.linesWithoutTime(),
        (Lines{"level=INFO msg=\"Service exists, stopping for update...\"",
               "level=INFO msg=\"Stopping existing service for update...\"",
               "level=INFO msg=\"Waiting for service to stop...\"", "level=INFO msg=\"Service stopped successfully\"",
               "level=INFO msg=\"Service exists, performing clean reinstall...\"",
               "level=INFO msg=\"Existing service removed, proceeding with fresh installation...\"", kInstalledLog,
               kStartHintLog}));
}

// An update waits as long as -t for the old service to stop: one that takes its whole stop bound
// and margin is replaced, not reported as failing to stop.
TEST(WindowsServiceManager, AnUpdateWaitsAsLongAsTheServiceMayTakeToStop) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("Program Files/Vyrn");
    host.installedBefore(dir, true);
    // 71 answers in all: Running for the look before the stop, 69 times StopPending, then Stopped.
    // That makes 70 looks after the stop, each with a pause of 500 ms before it.
    std::vector<platform::Result<State>> states(70, State::StopPending);
    states.front() = State::Running;
    states.push_back(State::Stopped);
    host.scm().statesInTurn(states);

    ASSERT_EQ(errorText(host.install(dir.string())), "");

    std::vector<Millis> pauses(70, 500ms);  // 35 s
    pauses.push_back(1000ms);
    EXPECT_EQ(host.pauses(), pauses);
    EXPECT_EQ(readFile(dir / "vyrn.exe"), "new program");
    EXPECT_TRUE(logs.contains("level=INFO msg=\"Service stopped successfully\""));
}

TEST(WindowsServiceManager, ReinstallElsewhereRemovesOnlyAMarkedOldDirectory) {
    // Removed means the old program and its zone data go while the data stays; Kept means the old
    // directory is untouched and a warning gives the reason; InPlace means both names are one
    // directory, so nothing may be removed.
    enum class Outcome { Removed, Kept, InPlace };
    struct Case {
        std::string name;
        std::string oldDir;
        bool marker;
        std::string newDir;          // as typed, relative to the machine's root
        bool registeredInUpperCase;  // the old registration names the old directory in capitals
        Outcome outcome;
        std::string reasonKept;
    };
    const std::vector<Case> cases = {
        {"marked", "old/Vyrn", true, "opt/vyrn", false, Outcome::Removed, ""},
        {"unmarked", "old/Vyrn", false, "opt/vyrn", false, Outcome::Kept, "it holds no installer marker"},
        // Windows names are one directory whatever their letter case: the new one lies inside.
        {"new one inside, other case", "Old", true, "old/new", false, Outcome::Kept,
         "it contains the new install directory"},
        {"same directory, other case and a final separator", "opt/vyrn", true, "opt/vyrn/", true, Outcome::InPlace, ""},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path oldDir = host.path(c.oldDir);
        const fs::path newDir = host.path(c.newDir);
        host.installedBefore(oldDir, c.marker);
        // This replaces the registration that installedBefore made. The manager now has to see
        // that a path in capitals and one with a final separator name the same directory.
        if (c.registeredInUpperCase) host.scm().registeredWith(inQuotes(upperCase((oldDir / "vyrn.exe").string())));

        auto installed = host.install(newDir.string());

        ASSERT_EQ(errorText(installed), "") << c.name;
        // No states are scripted, so the old service counts as stopped: there is no wait for a
        // stop, only the second spent on replacing it.
        EXPECT_EQ(host.pauses(), std::vector<Millis>{1000ms}) << c.name;
        EXPECT_EQ(readFile(newDir / "vyrn.exe"), "new program") << c.name;
        EXPECT_TRUE(host.handlesReleased()) << c.name;
        const std::string removing = "msg=\"Removing old installation directory\" path=" + logged(oldDir);
        const std::string leftInPlace =
            "level=WARN msg=\"Old installation directory left in place\" path=" + logged(oldDir) + " reason=\"" +
            c.reasonKept + "\"";
        switch (c.outcome) {
            case Outcome::Removed:
                // The old program goes; its configuration and database stay for the administrator,
                // and the marker with them, recording that the installer made them.
                EXPECT_FALSE(fs::exists(oldDir / "vyrn.exe")) << c.name;
                EXPECT_FALSE(fs::exists(oldDir / "tzdata")) << c.name;
                EXPECT_EQ(readFile(oldDir / ".vyrn-installed"), kMadeAllMarker) << c.name;
                EXPECT_EQ(readFile(oldDir / "var" / "nxrules.db"), "old data") << c.name;
                EXPECT_EQ(readFile(oldDir / "etc" / "config.json"), "{\"Port\":\"7000\"}\n") << c.name;
                // The old configuration is not carried over to the new directory, which gets the
                // port given to this install, 9000 and not 7000.
                EXPECT_EQ(readFile(newDir / "etc" / "config.json"), "{\"Port\":\"9000\"}\n") << c.name;
                EXPECT_TRUE(logs.contains(removing)) << c.name;
                EXPECT_TRUE(logs.contains("msg=\"Configuration and database kept\" path=" + logged(oldDir))) << c.name;
                break;
            case Outcome::Kept:
                // The install itself succeeds in this case too. The old directory is only left
                // alone, either because no marker allows its removal or because removing it would
                // take the new install along.
                EXPECT_EQ(readFile(oldDir / "vyrn.exe"), "old program") << c.name;
                EXPECT_TRUE(logs.contains(leftInPlace)) << c.name;
                break;
            case Outcome::InPlace:
                // The marker would allow a removal here. If the two names were taken for different
                // directories, the clean-up of the "old" one would delete the program just
                // installed.
                EXPECT_FALSE(logs.contains("Removing old installation directory")) << c.name;
                EXPECT_FALSE(logs.contains("level=WARN")) << c.name;
                EXPECT_EQ(readFile(newDir / "var" / "nxrules.db"), "old data") << c.name;
                break;
        }
    }
}

TEST(WindowsServiceManager, ALockedDestinationIsTriedThreeTimesTwoSecondsApart) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("opt/vyrn");
    // A directory in the program's place cannot be opened for writing, like a program Windows runs.
    fs::create_directories(dir / "vyrn.exe");

    auto installed = host.install(dir.string());

    // The system's reason differs ("Is a directory", "Permission denied"); the path is the same.
    const std::string cause = "open " + (dir / "vyrn.exe").string() + ": ";
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // error and leaves the system's own reason open.
    EXPECT_EQ(errorText(installed).rfind("failed to create destination executable after retries: " + cause, 0), 0u)
        << errorText(installed);
    // Three tries have two pauses between them. After the last failure there is no further wait.
    EXPECT_EQ(host.pauses(), (std::vector<Millis>{2s, 2s}));
    const Lines lines = logs.linesWithoutTime();
    EXPECT_EQ(countOf(lines, "level=WARN msg=\"File appears to be in use, retrying...\""), 2u);
    // Only the first two failures are logged, each with its attempt number. The third one is the
    // error the install returns.
    EXPECT_EQ(countOf(lines, "attempt=1 err=\"open "), 1u);
    EXPECT_EQ(countOf(lines, "attempt=2 err=\"open "), 1u);
    // The copy comes before the registration, so a program that could not be replaced leaves no
    // new service pointing at it.
    EXPECT_FALSE(host.scm().created.has_value());
    EXPECT_TRUE(host.handlesReleased());
}

TEST(WindowsServiceManager, InstallingFromTheInstalledCopyKeepsTheProgram) {
    Host host;
    testing::LogCapture quiet;
    const fs::path dir = host.path("opt/vyrn");
    host.installedBefore(dir, true);

    // Source and destination are the same file. Opening it for writing as the destination would
    // empty it before it is read, so the program has to be recognised as already in place.
    // Host::install always uses the build's program, hence the direct call.
    auto installed = host.manager().installService("vyrn", (dir / "vyrn.exe").string(), "9000", dir.string());

    ASSERT_EQ(errorText(installed), "");
    EXPECT_EQ(readFile(dir / "vyrn.exe"), "old program");
}

TEST(WindowsServiceManager, UninstallRemovesTheProgramAndKeepsDataUnlessPurged) {
    struct Case {
        std::string name;
        bool running;
        bool marker;
        bool purge;
        bool programRemoved;
        bool dataRemoved;
    };
    // The marker decides before the purge does: without one, even a purge leaves the program and
    // the data. With one, the program goes in either case and the data only with a purge.
    const std::vector<Case> cases = {
        {"running, marked", true, true, false, true, false},
        {"stopped, marked, purged", false, true, true, true, true},
        {"unmarked", false, false, true, false, false},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("Program Files/Vyrn");
        host.installedBefore(dir, c.marker);
        if (c.running) host.scm().statesInTurn({State::Running, State::StopPending, State::Stopped});

        auto removed = host.manager().uninstallService("vyrn", c.purge);

        ASSERT_EQ(errorText(removed), "") << c.name;
        // A running service is looked at once, stopped, and looked at twice more, seeing
        // StopPending and then Stopped. A stopped one is looked at once and never told to stop.
        const Lines stopCalls = c.running ? Lines{"query", "stop", "query", "query"} : Lines{"query"};
        Lines expectedCalls{"connect", "open vyrn"};
        expectedCalls.insert(expectedCalls.end(), stopCalls.begin(), stopCalls.end());
        // The configuration is read before the delete because its command line names the directory
        // to clean up, which cannot be asked for once the registration is gone.
        expectedCalls.insert(expectedCalls.end(), {"config", "delete", "close service", "close manager"});
        EXPECT_EQ(host.scm().calls, expectedCalls) << c.name;
        // After the stop, a second for the process to end and let go of the program.
        EXPECT_EQ(host.pauses(), c.running ? (std::vector<Millis>{300ms, 300ms, 1000ms}) : std::vector<Millis>{})
            << c.name;
        EXPECT_FALSE(host.scm().registered) << c.name;
        EXPECT_EQ(fs::exists(dir / "vyrn.exe"), !c.programRemoved) << c.name;
        EXPECT_EQ(fs::exists(dir / "var" / "nxrules.db"), !c.dataRemoved) << c.name;
        EXPECT_EQ(fs::exists(dir / "etc" / "config.json"), !c.dataRemoved) << c.name;
        // The purge takes the directory itself as well, because the marker written by
        // installedBefore holds "made: .".
        EXPECT_EQ(fs::exists(dir), !c.dataRemoved) << c.name;
        if (!c.marker) {
            EXPECT_TRUE(logs.contains("level=WARN msg=\"Installation directory left in place\" path=" + logged(dir) +
                                      " reason=\"it holds no installer marker\""))
                << c.name;
        }
    }
}

// The folder named already held the administrator's own files: no removal takes them.
TEST(WindowsServiceManager, FilesTheInstallerDidNotPlaceSurviveEveryRemoval) {
    enum class Removal { Uninstall, Purge, InstallElsewhere };
    struct Case {
        std::string name;
        Removal removal;
        Lines left;
    };
    // The whole content of the folder is compared, so vyrn.exe and tzdata must be gone without a
    // trace. The marker stays with the data, because a later purge needs its record of what was
    // made.
    const Lines dataKept = {".vyrn-installed", "etc", "etc/config.json", "notes.txt", "scripts",
                            "scripts/run.cmd", "var", "var/nxrules.db"};
    const std::vector<Case> cases = {
        {"uninstall", Removal::Uninstall, dataKept},
        {"uninstall --purge", Removal::Purge, {"notes.txt", "scripts", "scripts/run.cmd"}},
        {"install elsewhere", Removal::InstallElsewhere, dataKept},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("Tools");
        writeFile(dir / "notes.txt", "mine");
        writeFile(dir / "scripts" / "run.cmd", "@echo off\n");

        ASSERT_EQ(errorText(host.install(dir.string())), "") << c.name;
        // The zone data was put in place by the install, so its absence from the lists above means
        // that the removal took it.
        EXPECT_EQ(readFile(dir / "tzdata" / "version"), "2026b\n") << c.name;
        // The database is written after the install, as a running service would do it, so the
        // marker does not list it by name. It goes with the purge because var, the folder around
        // it, is recorded as made.
        writeFile(dir / "var" / "nxrules.db", "rules");
        platform::Status removed;
        switch (c.removal) {
            case Removal::Uninstall: removed = host.manager().uninstallService("vyrn", false); break;
            case Removal::Purge: removed = host.manager().uninstallService("vyrn", true); break;
            case Removal::InstallElsewhere: removed = host.install(host.path("Program Files/Vyrn").string()); break;
        }

        ASSERT_EQ(errorText(removed), "") << c.name;
        EXPECT_EQ(filesUnder(dir), c.left) << c.name;
        EXPECT_EQ(readFile(dir / "notes.txt"), "mine") << c.name;
        EXPECT_EQ(readFile(dir / "scripts" / "run.cmd"), "@echo off\n") << c.name;
        // Leaving the administrator's files is the expected result and not worth a warning, unlike
        // a directory that is kept for want of a marker.
        EXPECT_FALSE(logs.contains("level=WARN")) << c.name;
        EXPECT_TRUE(host.handlesReleased()) << c.name;
    }
}

// The record of what the installer made outlives a reinstall in place and an uninstall that kept
// the data: the last purge takes the folder it made, not the one above it that was there.
TEST(WindowsServiceManager, AFolderTheInstallerMadeGoesWithThePurge) {
    Host host;
    testing::LogCapture quiet;
    // Program Files exists before the first install, so the installer does not count it as its
    // own. Were it left to the installer, it would be one of the parents made on the way.
    fs::create_directories(host.path("Program Files"));
    const fs::path dir = host.path("Program Files/Vyrn");

    ASSERT_EQ(errorText(host.install(dir.string())), "");
    // This install finds all its folders in place and makes none. A marker written from this run
    // alone would hold only the heading, so the earlier record has to be carried over.
    ASSERT_EQ(errorText(host.install(dir.string())), "");
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", false)), "");
    // The uninstall leaves the marker beside the data. Without it, the next install would take etc
    // and var for folders that were there before, and the purge at the end would leave them.
    EXPECT_EQ(filesUnder(dir), (Lines{".vyrn-installed", "etc", "etc/config.json", "var"}));
    ASSERT_EQ(errorText(host.install(dir.string())), "");
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMadeAllMarker);
    // This purge relies on a record that has come through two further installs and one uninstall.
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", true)), "");

    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::is_directory(host.path("Program Files")));
}

// Earlier releases wrote the same marker into every install folder, made or found, so it says
// nothing of what was made: only the program and its zone data go, and a purge leaves the data
// with a warning.
TEST(WindowsServiceManager, AnEarlierReleasesMarkerLetsOnlyTheProgramGo) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    const fs::path dir = host.path("Program Files/Vyrn");
    host.installedBefore(dir, false);
    // installedBefore can write only the current marker, so the earlier one is put in by hand.
    writeFile(dir / ".vyrn-installed", kEarlierMarker);
    writeFile(dir / "notes.txt", "mine");

    ASSERT_EQ(errorText(host.install(dir.string())), "");
    // This install found the directory, etc and var already there, and the old marker does not say
    // who made them. None of them is therefore recorded as made.
    EXPECT_EQ(readFile(dir / ".vyrn-installed"), kMarkerHeading);
    ASSERT_EQ(errorText(host.manager().uninstallService("vyrn", true)), "");

    // The program, its zone data and the marker are gone. The data stays although a purge was
    // asked for, since nothing proves that the installer made it.
    EXPECT_EQ(filesUnder(dir), (Lines{"etc", "etc/config.json", "notes.txt", "var", "var/nxrules.db"}));
    for (const char* kept : {"etc", "var"}) {
        EXPECT_TRUE(logs.contains("level=WARN msg=\"Left in place\" path=" + logged(dir / kept) +
                                  " reason=\"it was there before the install\""))
            << kept;
    }
}

// The service's own stop may take its 30 s bound and the 5 s it announces beyond: -t waits for
// all of that and the end of the process, 40 s in looks 300 ms apart.
TEST(WindowsServiceManager, StopWaitsAsLongAsTheServiceMayTakeToStop) {
    struct Case {
        std::string name;
        // What the stop call itself answers. The queries answer only the looks that follow, for
        // stopService does not ask for the state before it stops.
        platform::Result<State> afterStop;
        std::vector<platform::Result<State>> queries;
        std::string error;
        std::size_t pauses;
    };
    // Builds the answers for a service that reports StopPending the given number of times and then
    // the last answer, which repeats from there on.
    auto pendingThen = [](std::size_t pending, platform::Result<State> last) {
        std::vector<platform::Result<State>> states(pending, State::StopPending);
        states.push_back(last);
        return states;
    };
    // A pause comes before each look, so 116 pending answers and one Stopped make 117 pauses, or
    // 35.1 s. The bound of 40 s takes 134 looks, as 133 cover only 39.9 s, and a Stopped on the
    // very last one still counts. A failed query ends the wait at once, with the same error as a
    // timeout.
    const std::vector<Case> cases = {
        {"stopped at once", State::Stopped, {State::Running}, "", 0},
        {"stopped after 35.1 s", State::StopPending, pendingThen(116, State::Stopped), "", 117},
        {"stopped on the last look, after 40.2 s", State::StopPending, pendingThen(133, State::Stopped), "", 134},
        {"never stopped", State::StopPending, {State::StopPending}, "service did not stop in time", 134},
        {"query failed", State::StopPending, pendingThen(1, platform::Error("The handle is invalid.")),
         "service did not stop in time", 2},
        {"stop refused",
         platform::Error("The service has not been started."),
         {State::Stopped},
         "failed to stop service: The service has not been started.",
         0},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        // Stopping a service touches no files, so a path that does not exist on the test machine
        // is enough here.
        host.scm().registeredWith("C:\\Vyrn\\vyrn.exe");
        host.scm().stopAnswer = c.afterStop;
        host.scm().statesInTurn(c.queries);

        EXPECT_EQ(errorText(host.manager().stopService("vyrn")), c.error) << c.name;
        EXPECT_EQ(host.pauses(), std::vector<Millis>(c.pauses, 300ms)) << c.name;
        // The line is logged only when there is something to wait for: not if the stop call
        // already answers Stopped, and not if it is refused.
        EXPECT_EQ(logs.contains("level=INFO msg=\"Waiting for service to stop...\""), c.pauses > 0) << c.name;
        EXPECT_TRUE(host.handlesReleased()) << c.name;
    }
}

// An uninstall waits as long for the stop; a service that does not stop keeps its registration
// and its files, rather than losing the one and failing on the other.
TEST(WindowsServiceManager, UninstallWaitsForTheStopAndRemovesNothingWhileTheServiceRuns) {
    struct Case {
        std::string name;
        std::vector<platform::Result<State>> queries;  // the first answers the look before the stop
        std::string error;
        std::vector<Millis> pauses;
    };
    // 118 answers: Running for the look before the stop, 116 times StopPending, then Stopped. The
    // 117 looks after the stop take 35.1 s.
    std::vector<platform::Result<State>> stopsAfter35s(117, State::StopPending);
    stopsAfter35s.front() = State::Running;
    stopsAfter35s.push_back(State::Stopped);
    // The last second, in which the process ends and lets go of its files, is spent only once the
    // service has stopped. The two failing cases below have no such pause.
    std::vector<Millis> waitedThenSettled(117, 300ms);
    waitedThenSettled.push_back(1000ms);
    const std::vector<Case> cases = {
        {"stopped after 35.1 s", stopsAfter35s, "", waitedThenSettled},
        {"never stopped",
         {State::Running, State::StopPending},
         "failed to stop service: service did not stop in time",
         std::vector<Millis>(134, 300ms)},
        {"query failed",
         {State::Running, platform::Error("The handle is invalid.")},
         "failed to stop service: service did not stop in time",
         {300ms}},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture logs(platform::LogLevel::Info);
        const fs::path dir = host.path("Program Files/Vyrn");
        host.installedBefore(dir, true);
        host.scm().statesInTurn(c.queries);

        // A purge is asked for, so if the wait failed and the uninstall went on regardless, the
        // program and the data would both be lost.
        EXPECT_EQ(errorText(host.manager().uninstallService("vyrn", true)), c.error) << c.name;

        EXPECT_EQ(host.pauses(), c.pauses) << c.name;
        EXPECT_TRUE(logs.contains("level=INFO msg=\"Waiting for service to stop...\"")) << c.name;
        // The registration and the program share one fate: both are gone after a success, and both
        // are still there after an error.
        EXPECT_EQ(host.scm().registered, !c.error.empty()) << c.name;
        EXPECT_EQ(fs::exists(dir / "vyrn.exe"), !c.error.empty()) << c.name;
        EXPECT_TRUE(host.handlesReleased()) << c.name;
    }
}

TEST(WindowsServiceManager, FailuresNameTheirStep) {
    const platform::Error denied("Access is denied.");
    // The manager's own words come first and the system's reason follows, which the fake gives as
    // kNoSuchService.
    const std::string noService = "service vyrn does not exist: " + kNoSuchService;
    struct Case {
        std::string name;
        std::function<void(Host&)> arrange;
        std::function<platform::Status(Host&)> operation;
        std::string error;
    };
    auto install = [](Host& host) { return host.install(host.path("opt/vyrn").string()); };
    auto uninstall = [](Host& host) { return host.manager().uninstallService("vyrn", false); };
    auto start = [](Host& host) { return host.manager().startService("vyrn"); };
    auto stop = [](Host& host) { return host.manager().stopService("vyrn"); };
    // Connecting is the first step of all four operations, so this one arrangement serves each of
    // them and always gives the same error.
    auto noAccess = [&](Host& host) { host.scm().connectError = denied; };
    auto registered = [](Host& host) { host.scm().registeredWith("C:\\Vyrn\\vyrn.exe"); };
    // The prefix of an error names the step that failed. A refused start is the exception: its
    // reason is passed on as it is.
    const std::vector<Case> cases = {
        {"install, no access", noAccess, install, "failed to connect to service manager: Access is denied."},
        {"uninstall, no access", noAccess, uninstall, "failed to connect to service manager: Access is denied."},
        {"start, no access", noAccess, start, "failed to connect to service manager: Access is denied."},
        {"stop, no access", noAccess, stop, "failed to connect to service manager: Access is denied."},
        {"uninstall, no service", [](Host&) {}, uninstall, noService},
        {"start, no service", [](Host&) {}, start, noService},
        {"stop, no service", [](Host&) {}, stop, noService},
        {"start refused",
         [&](Host& host) {
             registered(host);
             host.scm().startError = platform::Error("An instance of the service is already running.");
         },
         start, "An instance of the service is already running."},
        {"uninstall, delete refused",
         [&](Host& host) {
             registered(host);
             host.scm().deleteError = denied;
         },
         uninstall, "failed to delete service: Access is denied."},
        {"install, stop for update refused",
         [&](Host& host) {
             registered(host);
             // The service has to be Running, because one that is already stopped is not told to
             // stop, and the refusal would never show.
             host.scm().statesInTurn({State::Running});
             host.scm().stopAnswer = denied;
         },
         install, "failed to stop existing service: Access is denied."},
        {"install, old service never stops",
         [&](Host& host) {
             registered(host);
             // The single state repeats, so the service stays Running at every look until the wait
             // is over. The text differs from the "service did not stop in time" that a stop or an
             // uninstall gives.
             host.scm().statesInTurn({State::Running});
         },
         install, "service failed to stop within timeout period"},
        {"install, create refused", [&](Host& host) { host.scm().createError = denied; }, install,
         "failed to create service: Access is denied."},
    };
    for (const auto& c : cases) {
        Host host;
        testing::LogCapture quiet;
        c.arrange(host);
        EXPECT_EQ(errorText(c.operation(host)), c.error) << c.name;
        // Each step that fails here must still close what was opened before it: nothing after a
        // failed connect, the manager alone when the service is not found, and both after a
        // refused delete.
        EXPECT_TRUE(host.handlesReleased()) << c.name;
    }
}

TEST(WindowsServiceManager, ABadPortIsRefusedBeforeAnythingElse) {
    Host host;
    // 70000 is a whole number but lies above 65535, the highest port.
    auto installed = host.install(host.path("opt/vyrn").string(), "70000");
    EXPECT_EQ(errorText(installed), "invalid port \"70000\": must be a whole number from 1 to 65535");
    // The port is checked before the connection to the service manager and before any folder is
    // made, so a wrong one leaves the machine as it was.
    EXPECT_TRUE(host.scm().calls.empty());
    EXPECT_FALSE(fs::exists(host.path("opt/vyrn")));
}

TEST(WindowsServiceManager, RecoveryActionsThatCannotBeSetOnlyWarn) {
    Host host;
    testing::LogCapture logs(platform::LogLevel::Info);
    host.scm().recoveryError = platform::Error("Access is denied.");

    // The recovery actions are set on a service that is already created, so a failure there does
    // not undo the install or turn it into an error.
    ASSERT_EQ(errorText(host.install(host.path("opt/vyrn").string())), "");

    // The warning carries the reason and the next line its consequence. The two usual closing
    // lines follow, as after an install without trouble.
    EXPECT_EQ(logs.linesWithoutTime(),
              (Lines{"level=WARN msg=\"Failed to configure recovery actions\" err=\"failed to set recovery actions: "
                     "Access is denied.\"",
                     "level=INFO msg=\"Service will work normally, but may not restart automatically on failure\"",
                     kInstalledLog, kStartHintLog}));
}

TEST(WindowsServiceManager, AnyFailureMeansNoServiceAndNoAdministrator) {
    Host host;
    host.scm().registeredWith("C:\\Vyrn\\vyrn.exe");
    // The positive answers come first: they show that the false ones below stem from the errors
    // and not from an empty machine or an ordinary user.
    EXPECT_TRUE(host.manager().serviceExists("vyrn"));
    EXPECT_TRUE(host.manager().isAdmin());

    // The service is still registered; only the connection fails from here on. A false from
    // serviceExists therefore means "not found or not known", and a caller cannot take it as proof
    // that the name is free.
    host.scm().connectError = platform::Error("Access is denied.");
    // An error when asking for administrator rights counts as not having them, so the doubtful
    // case falls on the side of fewer rights.
    host.scm().administrator = platform::Error("The parameter is incorrect.");
    EXPECT_FALSE(host.manager().serviceExists("vyrn"));
    EXPECT_FALSE(host.manager().isAdmin());
    EXPECT_TRUE(host.handlesReleased());
}

}  // namespace
}  // namespace vyrn::service
