#include "vyrn/command_line.hpp"

#include <ostream>
#include <vector>

#include "platform/log.hpp"
#include "vyrn/build_info.hpp"
#include "vyrn/help_text.hpp"

namespace vyrn {

namespace {

// The long name's value, unless it holds the default and the short name something else.
std::string textOption(const FlagSet& flags, std::string_view longName, std::string_view shortName,
                       std::string_view defaultValue) {
    // With a default of 80, -p 90 alone gives 90 and --port 70 -p 90 gives 70. --port 80 -p 90
    // gives 90, because a long value equal to the default looks the same as one not given.
    const std::string& longValue = flags.getString(longName);
    const std::string& shortValue = flags.getString(shortName);
    if (longValue == defaultValue && shortValue != defaultValue) return shortValue;
    return longValue;
}

// Logs the outcome and gives the exit status.
int logOutcome(const platform::Status& status, std::string_view failure, std::string_view success) {
    if (!status.ok()) {
        platform::logError(failure, {{"err", status.error().text()}});
        return 1;
    }
    platform::logInfo(success);
    return 0;
}

}  // namespace

void registerOptions(FlagSet& flags, const ServiceWords& words) {
    for (const auto& option : optionRows(words)) {
        for (const auto& name : {option.longName, option.shortName}) {
            // --purge has no short name; without this check a flag with an empty name would be
            // registered.
            if (name.empty()) continue;
            if (option.isText)
                flags.addString(name, option.defaultValue, option.usage);
            else
                flags.addBool(name, false, option.usage);
        }
    }
}

std::variant<CommandLine, FlagError> parseCommandLine(std::span<const std::string> argv, const ServiceWords& words) {
    CommandLine commandLine;
    if (!argv.empty()) commandLine.sourcePath = argv.front();
    FlagSet flags(commandLine.sourcePath);
    registerOptions(flags, words);
    // The first argument is the program, not an option. Taking subspan(1) of an empty span is
    // undefined, hence the separate case.
    if (auto error = flags.parse(argv.empty() ? argv : argv.subspan(1))) return std::move(*error);

    for (const auto& option : optionRows(words)) {
        // The first row that is set wins: -u -i gives Install, whatever the order typed. --purge
        // alone leaves the action at None. Rows that get past this line all have a short name to
        // ask for.
        if (option.isText || option.action == Action::None) continue;
        if (flags.getBool(option.longName) || flags.getBool(option.shortName)) {
            commandLine.action = option.action;
            break;
        }
    }
    // The defaults given here must equal the ones in optionRows. If they differed, an untouched
    // long option would look as if it had been set, and the short name's value would be ignored.
    commandLine.port = textOption(flags, "port", "p", kDefaultPort);
    commandLine.installDirectory = textOption(flags, "install-directory", "d", words.installDirectory);
    commandLine.purge = flags.getBool("purge");
    return commandLine;
}

bool hasAction(const CommandLine& commandLine) { return commandLine.action != Action::None; }

int runCommand(const CommandLine& commandLine, service::ServiceManager& services, std::ostream& helpOut,
               const SleepFor& sleep) {
    switch (commandLine.action) {
        case Action::None: return 0;
        case Action::Help: {
            bool admin = services.isAdmin();
            helpOut << helpText(admin, services.serviceExists(kServiceName));
            helpOut.flush();
            return 0;
        }
        case Action::Version:
            platform::logInfo("Version", {{"version", kVyrnVersion}, {"buildDate", kBuildDate}});
            return 0;
        case Action::Install: {
            return logOutcome(services.installService(kServiceName, commandLine.sourcePath, commandLine.port,
                                                      commandLine.installDirectory),
                              "Failed to install service", "Service installed successfully.");
        }
        case Action::Uninstall: {
            // The manager leaves the success record and the end of the process to this caller.
            return logOutcome(services.uninstallService(kServiceName, commandLine.purge), "Failed to uninstall service",
                              "Service uninstalled successfully.");
        }
        case Action::Start: {
            return logOutcome(services.startService(kServiceName), "Failed to start service",
                              "Service started successfully.");
        }
        case Action::Stop: {
            return logOutcome(services.stopService(kServiceName), "Failed to stop service",
                              "Service stopped successfully.");
        }
        case Action::Restart: {
            // A service that fails to stop may already be stopped; starting it is still worth a try.
            if (auto stopped = services.stopService(kServiceName); !stopped.ok()) {
                platform::logError("Failed to stop service", {{"err", stopped.error().text()}});
            }
            // The wait is taken after a failed stop too. The exit status comes from the start
            // alone, so a failed stop followed by a good start gives 0.
            sleep(std::chrono::seconds(15));
            return logOutcome(services.startService(kServiceName), "Failed to start service",
                              "Service restarted successfully.");
        }
    }
    // Each case above returns, so only a value matching none of them gets here.
    return 0;
}

}  // namespace vyrn
