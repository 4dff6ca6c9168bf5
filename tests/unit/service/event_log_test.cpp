// The Event Log under the service: which records become events, and the source the install
// registers and the uninstall removes, against a scripted service control manager and registry.
#include "service/event_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/windows_service_manager.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "unit/service/fake_scm_api.hpp"
#include "unit/service/fake_windows_folders.hpp"
#include "unit/service/service_test_files.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testfiles::errorText;

// Holds its message as an owned string, and has a defaulted equality so that whole lists of events
// can be compared in one expectation.
struct Event {
    EventKind kind;
    std::string message;
    bool operator==(const Event&) const = default;
};

class RecordingReporter final : public EventReporter {
public:
    // The message arrives as a view that need not outlive the call, so it is copied before it is
    // kept.
    void report(EventKind kind, std::string_view message) override { events.push_back({kind, std::string(message)}); }
    std::vector<Event> events;
};

// Four levels go in and two events come out: Debug and Info leave no trace, and the line's closing
// newline is dropped from the event's message.
TEST(EventLogDestination, SendsWarningsAndErrorsAsTheirLines) {
    auto reporter = std::make_shared<RecordingReporter>();
    platform::LogDestination destination = eventLogDestination(reporter);

    destination(platform::LogLevel::Debug, "time=t level=DEBUG msg=quiet\n");
    destination(platform::LogLevel::Info, "time=t level=INFO msg=\"Server starting\"\n");
    destination(platform::LogLevel::Warn, "time=t level=WARN msg=\"Login refused\" username=eve remote=10.0.0.9:5\n");
    destination(platform::LogLevel::Error, "time=t level=ERROR msg=\"HTTP server error\" err=boom\n");

    EXPECT_EQ(reporter->events,
              (std::vector<Event>{
                  {EventKind::Warning, "time=t level=WARN msg=\"Login refused\" username=eve remote=10.0.0.9:5"},
                  {EventKind::Error, "time=t level=ERROR msg=\"HTTP server error\" err=boom"},
              }));
}

TEST(EventLogDestination, CutsALongLineAtACharacterBoundary) {
    auto reporter = std::make_shared<RecordingReporter>();
    platform::LogDestination destination = eventLogDestination(reporter);
    // "ü" is two bytes: the bound falls inside the last one that would fit.
    const std::string head = "time=t level=ERROR msg=x err=";
    // The ASCII part fills the bound less one byte, so the first "ü" takes the last byte that fits
    // and the one after it. A plain cut at the bound would keep a lone 0xC3; the cut has to step
    // back to the bound less one. The second "ü" puts the text over the bound even without its
    // newline.
    std::string line = head + std::string(kMaxEventMessageBytes - head.size() - 1, 'a') + "\xc3\xbc\xc3\xbc\n";

    destination(platform::LogLevel::Error, line);

    ASSERT_EQ(reporter->events.size(), 1u);
    const std::string& message = reporter->events[0].message;
    EXPECT_EQ(message.size(), kMaxEventMessageBytes - 1);
    EXPECT_EQ(message, line.substr(0, kMaxEventMessageBytes - 1));
}

// A registry holding at most the one source, recording the calls into the service manager's list
// so that their order with the manager's own calls shows.
struct FakeRegistry {
    bool registered = false;
    // While set, registerSource() fails with this error and leaves `registered` as it was;
    // removeError does the same for removeSource().
    std::optional<platform::Error> registerError;
    std::optional<platform::Error> removeError;
};

// Keeps references only, so the registry and the service manager's state must outlive it. Each
// call is recorded before the scripted error is looked at, so a refused attempt still shows in the
// list.
class FakeEventLogSources final : public EventLogSources {
public:
    FakeEventLogSources(FakeRegistry& registry, FakeScm& scm) : registry_(registry), scm_(scm) {}

    platform::Status registerSource() override {
        scm_.calls.push_back("register event source");
        if (registry_.registerError) return *registry_.registerError;
        registry_.registered = true;
        return {};
    }
    platform::Status removeSource() override {
        scm_.calls.push_back("remove event source");
        if (registry_.removeError) return *registry_.removeError;
        registry_.registered = false;
        return {};
    }

private:
    FakeRegistry& registry_;
    FakeScm& scm_;
};

// One computer for a test: a temporary directory as its disk and fakes for its services, folders
// and registry. The fakes hold references to the members here, so manager_ is declared last: it is
// destroyed first, while what its fakes refer to still exists.
class Machine {
public:
    // fs::canonical() fails on a path that does not exist, so temp_ has to be declared, and
    // thereby constructed, before root_.
    Machine() : root_(fs::canonical(temp_.path())) {
        testfiles::writeFile(root_ / "build" / "vyrn.exe", "program");
        testfiles::writeFile(root_ / "build" / "tzdata" / "version", "2026b\n");
        // The last argument is handed a duration and returns at once, so the manager spends no
        // real time in it.
        manager_ = std::make_unique<WindowsServiceManager>(std::make_unique<FakeScmApi>(scm_),
                                                           std::make_unique<FakeWindowsFolders>(folders_),
                                                           [](std::chrono::milliseconds) {});
        // Set before any install or uninstall runs, so that both reach the fake registry and their
        // calls land in the same list as the service manager's.
        manager_->useEventLogSources(std::make_unique<FakeEventLogSources>(registry_, scm_));
    }

    platform::Status install() {
        return manager_->installService("vyrn", (root_ / "build" / "vyrn.exe").string(), "9000",
                                        (root_ / "opt" / "vyrn").string());
    }
    platform::Status uninstall() { return manager_->uninstallService("vyrn", false); }

    FakeScm& scm() { return scm_; }
    FakeRegistry& registry() { return registry_; }

private:
    testing::TempDir temp_;
    fs::path root_;
    FakeScm scm_;
    FakeFolders folders_;
    FakeRegistry registry_;
    std::unique_ptr<WindowsServiceManager> manager_;
};

TEST(EventLogSource, TheInstallRegistersItAndTheUninstallRemovesIt) {
    Machine machine;
    testing::LogCapture logs(platform::LogLevel::Info);

    ASSERT_EQ(errorText(machine.install()), "");
    EXPECT_TRUE(machine.registry().registered);
    // The source is registered once the service exists and has its recovery actions, and before
    // the handles are closed.
    EXPECT_EQ(machine.scm().calls, (Lines{"connect", "open vyrn", "create vyrn", "recovery", "register event source",
                                          "close service", "close manager"}));

    // Installing again over the service registers it again, as it is.
    machine.scm().calls.clear();
    ASSERT_EQ(errorText(machine.install()), "");
    EXPECT_TRUE(machine.registry().registered);
    // Only this call is counted, which leaves the other steps of a repeated install open to
    // change.
    EXPECT_EQ(std::count(machine.scm().calls.begin(), machine.scm().calls.end(), "register event source"), 1);

    // Cleared so that the last entry checked below can only come from the uninstall.
    machine.scm().calls.clear();
    ASSERT_EQ(errorText(machine.uninstall()), "");
    EXPECT_FALSE(machine.registry().registered);
    EXPECT_EQ(machine.scm().calls.back(), "remove event source") << "after the service is gone";
    EXPECT_FALSE(logs.contains("level=WARN"));
}

// The Event Log source is an extra: when the registry refuses it, install and uninstall still
// succeed, and the error goes to the log as a warning. The expected lines show each backslash of
// the error doubled, as the log escapes it inside quotes.
TEST(EventLogSource, ARegistryThatRefusesOnlyWarns) {
    Machine machine;
    testing::LogCapture logs(platform::LogLevel::Info);
    machine.registry().registerError = platform::Error("create HKLM\\...: Access is denied.");
    machine.registry().removeError = platform::Error("delete HKLM\\...: Access is denied.");

    EXPECT_EQ(errorText(machine.install()), "");
    EXPECT_TRUE(
        logs.contains("level=WARN msg=\"Failed to register the Event Log source\" source=Vyrn "
                      "err=\"create HKLM\\\\...: Access is denied.\""));
    EXPECT_TRUE(machine.scm().created.has_value()) << "the service is registered all the same";

    EXPECT_EQ(errorText(machine.uninstall()), "");
    EXPECT_TRUE(
        logs.contains("level=WARN msg=\"Failed to remove the Event Log source\" source=Vyrn "
                      "err=\"delete HKLM\\\\...: Access is denied.\""));
    EXPECT_FALSE(machine.scm().registered) << "the service is removed all the same";
}

TEST(EventLogSource, AFailedUninstallLeavesIt) {
    Machine machine;
    testing::LogCapture quiet;
    ASSERT_EQ(errorText(machine.install()), "");
    // Set only after the install, so that the uninstall is the step that fails.
    machine.scm().deleteError = platform::Error("The service cannot be deleted.");

    EXPECT_NE(errorText(machine.uninstall()), "");
    // The fake clears this flag as soon as a removal succeeds, so it also shows that the uninstall
    // gave up before touching the source. This is why the source has to go after the service and
    // not before it.
    EXPECT_TRUE(machine.registry().registered) << "the service is still there and reports under its source";
}

}  // namespace
}  // namespace vyrn::service
