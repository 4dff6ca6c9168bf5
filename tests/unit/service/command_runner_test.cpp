// The system's command runner with real child processes.
#include "service/command_runner.hpp"

#include <gtest/gtest.h>

namespace vyrn::service {
namespace {

using namespace std::chrono_literals;

TEST(SystemCommandRunner, ReturnsTheStatusAndBothStreams) {
    auto result = systemCommandRunner()->run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result->exitStatus, 3);
    // Both streams arrive in one string, and the newline that the last echo wrote is gone from its
    // end.
    EXPECT_EQ(result->output, "out\nerr");
}

TEST(SystemCommandRunner, PassesArgumentsWithoutAShell) {
    // The word after the script becomes $0, so "$@" starts at "a b". printf repeats its format for
    // each argument, and the empty last one shows as the final bare '|'. Expansion by a shell in
    // between would have changed $HOME or '*'.
    auto result = systemCommandRunner()->run({"sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "*", ""});
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->output, "a b|$HOME|*||");
}

TEST(SystemCommandRunner, AProgramThatCannotStartIsAnError) {
    // One program is given by path and one by bare name, so the PATH search must report the same
    // error.
    for (std::string program : {"/nonexistent/vyrn-no-such-program", "vyrn-no-such-program"}) {
        auto result = systemCommandRunner()->run({program, "--version"});
        ASSERT_FALSE(result.ok()) << program;
        EXPECT_EQ(result.error().text(), "failed to run " + program + ": No such file or directory");
    }
}

TEST(SystemCommandRunner, AProgramStillRunningAtTheTimeLimitIsKilled) {
    // exec puts sleep in the shell's own process, so the child that was started is the one that
    // outlasts 100 ms. The "started" already printed does not turn the timeout into a result.
    auto result = systemCommandRunner(100ms)->run({"/bin/sh", "-c", "echo started; exec sleep 30"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "failed to run /bin/sh: timed out");
}

}  // namespace
}  // namespace vyrn::service
