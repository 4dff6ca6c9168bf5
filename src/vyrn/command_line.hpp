// The command line: its options, the one action it asks for, and carrying that action out.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>

#include "service/service_manager.hpp"
#include "vyrn/flag_set.hpp"
#include "vyrn/option_table.hpp"

namespace vyrn {

struct CommandLine {
    Action action = Action::None;  // None: no action option is set, the server starts
    std::string sourcePath;        // the path the program was started by, copied by an install
    std::string port;              // written into a new config.json by an install
    std::string installDirectory;  // where an install puts the program
    bool purge = false;            // an uninstall removes the configuration and the database too
};

// Registers every option, long and short name separately with the same default and usage text;
// the words name the platform's services and the default install directory.
void registerOptions(FlagSet& flags, const ServiceWords& words = platformServiceWords());

// argv is the whole command line, the program path first. A refused command line gives the
// parser's output for standard error and the exit status.
std::variant<CommandLine, FlagError> parseCommandLine(std::span<const std::string> argv,
                                                      const ServiceWords& words = platformServiceWords());

// False when the server is to start instead of acting on an option.
bool hasAction(const CommandLine& commandLine);

// Pauses the calling thread; the restart waits through it between stopping and starting.
using SleepFor = std::function<void(std::chrono::seconds)>;

// Carries out the action and returns the exit status: help goes to helpOut, everything else to
// the log. With no action it does nothing and returns 0.
int runCommand(const CommandLine& commandLine, service::ServiceManager& services, std::ostream& helpOut,
               const SleepFor& sleep);

}  // namespace vyrn
