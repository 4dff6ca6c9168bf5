// Running a program to its end and collecting what it printed: the seam between the service
// manager and the system's tools (systemctl, getent, useradd, chown), which tests replace.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::service {

struct CommandOutput {
    int exitStatus = -1;  // 128 + the signal number when a signal ended the program
    std::string output;   // standard output and error together, without the final newline
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs argv[0] (looked up on PATH when it holds no '/') with the arguments as they are, no
    // shell between. An error only when the program could not be started or did not end in time;
    // a program that ends with a non-zero status is a result, for the caller to judge.
    virtual platform::Result<CommandOutput> run(const std::vector<std::string>& argv) = 0;
};

// How long a program may run before it is killed and reported as timed out.
inline constexpr std::chrono::milliseconds kCommandTimeout = std::chrono::seconds(120);

// Runs programs as child processes of this one, standard input from /dev/null.
std::unique_ptr<CommandRunner> systemCommandRunner(std::chrono::milliseconds timeout = kCommandTimeout);

}  // namespace vyrn::service
