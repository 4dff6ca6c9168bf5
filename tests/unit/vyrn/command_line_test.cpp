/*
 * Feeds argument vectors to parseCommandLine and ready-made CommandLine values to runCommand, then
 * compares the results with expected ones. A parse yields either a CommandLine or a FlagError that
 * carries a message, the option listing and an exit status. runCommand gets a fake service
 * manager, a help stream and a pause function, so the tests touch no real service and never wait.
 * In the table of actions the fake and the pause append to one call list, which makes the order of
 * operations checkable. Log lines are captured apart from the calls and compared without their
 * time.
 */
#include "vyrn/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "support/log_capture.hpp"
#include "vyrn/build_info.hpp"
#include "vyrn/help_text.hpp"

namespace vyrn {
namespace {

// Listing expected after a refusal when the parser is given the Windows words. Defaults are
// printed quoted and escaped, so four backslashes in this source are two in the output and stand
// for one in the path. One-letter switches keep their help on the same line after a tab, while the
// other options put it on a second line. The text is compared whole, so a new or reworded option
// must be changed here too.
const std::string usage =
    "Usage of vyrn:\n"
    "  -d string\n    \tInstall directory (default \"C:\\\\Program Files\\\\Vyrn\")\n"
    "  -h\tShow help message and exit\n"
    "  -help\n    \tShow help message and exit\n"
    "  -i\tInstall as a Windows service\n"
    "  -install\n    \tInstall as a Windows service\n"
    "  -install-directory string\n    \tInstall directory (default \"C:\\\\Program Files\\\\Vyrn\")\n"
    "  -p string\n    \tSpecify the port to listen on (default \"8080\")\n"
    "  -port string\n    \tSpecify the port to listen on (default \"8080\")\n"
    "  -purge\n    \tWith --uninstall: remove the configuration and the database too\n"
    "  -r\tRestart the Windows service\n"
    "  -restart\n    \tRestart the Windows service\n"
    "  -s\tStart the Windows service\n"
    "  -start\n    \tStart the Windows service\n"
    "  -stop\n    \tStop the Windows service\n"
    "  -t\tStop the Windows service\n"
    "  -u\tUninstall the Windows service\n"
    "  -uninstall\n    \tUninstall the Windows service\n"
    "  -v\tShow version information and exit\n"
    "  -version\n    \tShow version information and exit\n";

// Holds single backslashes at run time, unlike the escaped form in the listing, because parsed
// values are compared unquoted.
const std::string programFiles = "C:\\Program Files\\Vyrn";

// One command line and its expected result. When error is set the test checks the refusal alone,
// so action, port and installDirectory carry no meaning in those rows.
struct ParseCase {
    std::vector<std::string> argv;
    Action action;
    std::string port;
    std::string installDirectory;
    std::string error;  // non-empty: the parser refuses the command line with this message
};

TEST(CommandLine, ChoosesActionAndInstallSettings) {
    // The long spelling of a setting wins over a later short one unless it equals the default:
    // --port 7000 -p 9000 gives 7000, but --port 8080 -p 9000 gives 9000. Among several actions
    // neither the first nor the last simply wins: -h beats a later -i, and --version beats an
    // earlier one. A string option takes the next argument whatever it looks like, so -p -i sets
    // the port to -i and leaves no action. The word serve ends option parsing, so the -i after it
    // has no effect.
    const std::vector<ParseCase> cases = {
        {{"vyrn"}, Action::None, "8080", programFiles, ""},
        {{"vyrn", "-p", "9000"}, Action::None, "9000", programFiles, ""},
        {{"vyrn", "--install", "--port", "8080", "-p", "9000"}, Action::Install, "9000", programFiles, ""},
        {{"vyrn", "--install", "--port", "7000", "-p", "9000"}, Action::Install, "7000", programFiles, ""},
        {{"vyrn", "-i", "-d", "D:\\Other"}, Action::Install, "8080", "D:\\Other", ""},
        {{"vyrn", "-i", "--install-directory", "E:\\x", "-d", "D:\\y"}, Action::Install, "8080", "E:\\x", ""},
        {{"vyrn", "-port=9000", "-i"}, Action::Install, "9000", programFiles, ""},
        {{"vyrn", "-p", "-i"}, Action::None, "-i", programFiles, ""},
        {{"vyrn", "-h", "-i"}, Action::Help, "8080", programFiles, ""},
        {{"vyrn", "--help=false", "-v"}, Action::Version, "8080", programFiles, ""},
        {{"vyrn", "-i", "--version"}, Action::Version, "8080", programFiles, ""},
        {{"vyrn", "--start", "-u"}, Action::Uninstall, "8080", programFiles, ""},
        {{"vyrn", "-r", "--start"}, Action::Start, "8080", programFiles, ""},
        {{"vyrn", "-r", "-t"}, Action::Stop, "8080", programFiles, ""},
        {{"vyrn", "--restart"}, Action::Restart, "8080", programFiles, ""},
        {{"vyrn", "serve", "-i"}, Action::None, "8080", programFiles, ""},
        {{"vyrn", "-x"}, Action::None, "", "", "flag provided but not defined: -x"},
        {{"vyrn", "-i", "--port"}, Action::None, "", "", "flag needs an argument: -port"},
        {{"vyrn", "--help=maybe"}, Action::None, "", "", "invalid boolean value \"maybe\" for -help: parse error"},
        {{"vyrn", "--purge"}, Action::None, "8080", programFiles, ""},
        {{"vyrn", "-u", "--purge"}, Action::Uninstall, "8080", programFiles, ""},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.argv) label += " [" + a + "]";
        SCOPED_TRACE(label);
        auto parsed = parseCommandLine(c.argv, kWindowsServiceWords);
        if (!c.error.empty()) {
            // get_if gives null when the variant holds another alternative, so the assertion has
            // to come before the pointer is used.
            auto* error = std::get_if<FlagError>(&parsed);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->message, c.error);
            EXPECT_EQ(error->output, c.error + "\n" + usage);
            EXPECT_EQ(error->exitStatus, 2);
            continue;
        }
        auto* commandLine = std::get_if<CommandLine>(&parsed);
        // The streamed text is evaluated only if the assertion fails, so std::get does not throw
        // on rows that parsed.
        ASSERT_NE(commandLine, nullptr) << std::get<FlagError>(parsed).output;
        EXPECT_EQ(commandLine->action, c.action);
        // Help and version count as actions too; a plain start with no action is the one case
        // where this is false.
        EXPECT_EQ(hasAction(*commandLine), c.action != Action::None);
        EXPECT_EQ(commandLine->sourcePath, "vyrn");
        EXPECT_EQ(commandLine->port, c.port);
        EXPECT_EQ(commandLine->installDirectory, c.installDirectory);
        // The expected value comes from the arguments themselves, so a new row must spell the
        // option exactly --purge. The flag is kept even without an uninstall, as the row with
        // --purge alone shows.
        EXPECT_EQ(commandLine->purge, std::find(c.argv.begin(), c.argv.end(), "--purge") != c.argv.end());
    }
}

// The systemd words name the service and the default directory in the option listing.
TEST(CommandLine, OptionsNameThePlatformsServices) {
    const ServiceWords systemd{"systemd service", "root", "/opt/vyrn"};
    // An undefined option is the way to get at the listing, because a refusal carries it in its
    // output.
    auto parsed = parseCommandLine(std::vector<std::string>{"vyrn", "-x"}, systemd);
    auto* error = std::get_if<FlagError>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->output.find("  -install\n    \tInstall as a systemd service\n"), std::string::npos);
    EXPECT_NE(error->output.find("Install directory (default \"/opt/vyrn\")"), std::string::npos);
    // The directory from the service words must also become the parsed value when no -d is given,
    // not just appear in the help.
    auto install = parseCommandLine(std::vector<std::string>{"vyrn", "-i"}, systemd);
    EXPECT_EQ(std::get<CommandLine>(install).installDirectory, "/opt/vyrn");
}

// Records every call; each operation fails with its configured error.
class FakeServiceManager : public service::ServiceManager {
public:
    // A default-constructed Status means success, so a test sets only the operations that should
    // fail.
    platform::Status installFails, uninstallFails, startFails, stopFails;
    bool admin = false;
    bool exists = false;
    // Calls in the order they were made, failed ones included, because each method records before
    // it returns its status.
    std::vector<std::string> calls;

    platform::Status installService(std::string_view name, std::string_view source, std::string_view port,
                                    std::string_view dir) override {
        // The views are copied into an owned string, so the record stays valid after the arguments
        // are gone.
        calls.push_back("install " + std::string(name) + " " + std::string(source) + " " + std::string(port) + " " +
                        std::string(dir));
        return installFails;
    }
    platform::Status uninstallService(std::string_view name, bool purge) override {
        calls.push_back("uninstall " + std::string(name) + (purge ? " purge" : ""));
        return uninstallFails;
    }
    platform::Status startService(std::string_view name) override {
        calls.push_back("start " + std::string(name));
        return startFails;
    }
    platform::Status stopService(std::string_view name) override {
        calls.push_back("stop " + std::string(name));
        return stopFails;
    }
    // The two queries are recorded like the operations, so a test also notices when a command asks
    // for something it should not need.
    bool serviceExists(std::string_view name) override {
        calls.push_back("exists " + std::string(name));
        return exists;
    }
    bool isAdmin() override {
        calls.push_back("isAdmin");
        return admin;
    }
};

// Bits that can be combined in one int: Stop | Start is 8 | 4 = 12, which makes both halves of a
// restart fail.
enum Failing { None = 0, Install = 1, Uninstall = 2, Start = 4, Stop = 8 };

// One action with the operations that fail and what must follow. The calls and log lines are
// compared whole and in order, so an extra entry fails the row as surely as a missing one.
struct RunCase {
    std::string name;
    Action action;
    int failing;
    std::vector<std::string> calls;
    std::vector<std::string> log;
    int exitStatus;
};

TEST(CommandLine, RunsTheChosenAction) {
    const std::string denied = "failed to connect to service manager: access denied";
    const std::string deniedAttr = "err=\"" + denied + "\"";
    const std::string install = "install vyrn /opt/vyrn/vyrn 9000 D:\\Vyrn";
    // A restart stops, pauses 15 seconds and starts, and goes on to the start even when the stop
    // failed. The exit status follows the start: a failed stop alone is logged as an error, yet
    // the restart still reports success and returns 0, while a failed start returns 1.
    const std::vector<RunCase> cases = {
        {"none", Action::None, None, {}, {}, 0},
        {"version",
         Action::Version,
         None,
         {},
         {"level=INFO msg=Version version=" + std::string(kVyrnVersion) + " buildDate=" + std::string(kBuildDate)},
         0},
        {"install", Action::Install, None, {install}, {"level=INFO msg=\"Service installed successfully.\""}, 0},
        {"install fails",
         Action::Install,
         Install,
         {install},
         {"level=ERROR msg=\"Failed to install service\" " + deniedAttr},
         1},
        {"uninstall",
         Action::Uninstall,
         None,
         {"uninstall vyrn"},
         {"level=INFO msg=\"Service uninstalled successfully.\""},
         0},
        {"uninstall fails",
         Action::Uninstall,
         Uninstall,
         {"uninstall vyrn"},
         {"level=ERROR msg=\"Failed to uninstall service\" " + deniedAttr},
         1},
        {"start", Action::Start, None, {"start vyrn"}, {"level=INFO msg=\"Service started successfully.\""}, 0},
        {"start fails",
         Action::Start,
         Start,
         {"start vyrn"},
         {"level=ERROR msg=\"Failed to start service\" " + deniedAttr},
         1},
        {"stop", Action::Stop, None, {"stop vyrn"}, {"level=INFO msg=\"Service stopped successfully.\""}, 0},
        {"stop fails",
         Action::Stop,
         Stop,
         {"stop vyrn"},
         {"level=ERROR msg=\"Failed to stop service\" " + deniedAttr},
         1},
        {"restart",
         Action::Restart,
         None,
         {"stop vyrn", "sleep 15", "start vyrn"},
         {"level=INFO msg=\"Service restarted successfully.\""},
         0},
        {"restart after failed stop",
         Action::Restart,
         Stop,
         {"stop vyrn", "sleep 15", "start vyrn"},
         {"level=ERROR msg=\"Failed to stop service\" " + deniedAttr,
          "level=INFO msg=\"Service restarted successfully.\""},
         0},
        {"restart with failed start",
         Action::Restart,
         Start,
         {"stop vyrn", "sleep 15", "start vyrn"},
         {"level=ERROR msg=\"Failed to start service\" " + deniedAttr},
         1},
        {"restart with both failing",
         Action::Restart,
         Stop | Start,
         {"stop vyrn", "sleep 15", "start vyrn"},
         {"level=ERROR msg=\"Failed to stop service\" " + deniedAttr,
          "level=ERROR msg=\"Failed to start service\" " + deniedAttr},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager services;
        // Turns one bit of the row into a status. With failing = 12, the test for Start gives 12 &
        // 4 = 4 and an error, while the one for Install gives 12 & 1 = 0 and success.
        auto failIf = [&](int bit) {
            return (c.failing & bit) ? platform::Status(platform::Error(denied)) : platform::Status();
        };
        services.installFails = failIf(Install);
        services.uninstallFails = failIf(Uninstall);
        services.startFails = failIf(Start);
        services.stopFails = failIf(Stop);
        // purge is left out and stays false, which is why the uninstall rows expect no purge
        // suffix.
        CommandLine commandLine{c.action, "/opt/vyrn/vyrn", "9000", "D:\\Vyrn"};
        std::ostringstream helpOut;
        // Must exist before runCommand is called, so that the messages logged there are captured.
        testing::LogCapture log(platform::LogLevel::Info);
        // Stands in for the real wait and writes to the same list as the fake, so the pause is
        // checked to fall between stop and start.
        int status = runCommand(commandLine, services, helpOut, [&](std::chrono::seconds pause) {
            services.calls.push_back("sleep " + std::to_string(pause.count()));
        });
        EXPECT_EQ(status, c.exitStatus);
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(log.linesWithoutTime(), c.log);
        // None of these actions is Help, so nothing may reach the help stream.
        EXPECT_EQ(helpOut.str(), "");
    }
}

TEST(CommandLine, UninstallPassesOnPurge) {
    for (bool purge : {false, true}) {
        FakeServiceManager services;
        CommandLine commandLine{Action::Uninstall, "vyrn", "8080", "/opt/vyrn", purge};
        std::ostringstream helpOut;
        EXPECT_EQ(runCommand(commandLine, services, helpOut, [](std::chrono::seconds) {}), 0);
        // Comparing the whole list also proves that an uninstall makes no admin or existence query
        // first.
        EXPECT_EQ(services.calls, std::vector<std::string>{purge ? "uninstall vyrn purge" : "uninstall vyrn"});
    }
}

TEST(CommandLine, HelpAsksTheServiceManagerAndLogsNothing) {
    for (bool admin : {false, true}) {
        for (bool exists : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "admin=" << admin << " exists=" << exists);
            FakeServiceManager services;
            services.admin = admin;
            services.exists = exists;
            std::ostringstream helpOut;
            testing::LogCapture log(platform::LogLevel::Info);
            CommandLine commandLine{Action::Help, "vyrn", "8080", "C:\\Program Files\\Vyrn"};
            // FAIL returns only from the lambda, but it still marks the test as failed if help
            // ever pauses.
            int status = runCommand(commandLine, services, helpOut, [](std::chrono::seconds) { FAIL(); });
            EXPECT_EQ(status, 0);
            // The expected text comes from helpText itself, so this checks which two answers are
            // passed on and not the wording.
            EXPECT_EQ(helpOut.str(), helpText(admin, exists));
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(services.calls, (std::vector<std::string>{"isAdmin", "exists vyrn"}));
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

}  // namespace
}  // namespace vyrn
