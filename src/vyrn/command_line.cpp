#include "vyrn/command_line.hpp"

#include <array>
#include <ostream>

#include "platform/log.hpp"
#include "vyrn/build_info.hpp"
#include "vyrn/help_text.hpp"

namespace vyrn {

namespace {

struct OptionRow {
    std::string_view longName;
    std::string_view shortName;
    bool isText;
    std::string_view defaultValue;  // for text options
    std::string_view usage;
    Action action;  // what the switch asks for; None for text options
};

// In the order actions are looked at.
constexpr std::array<OptionRow, 9> options{{
    {"help", "h", false, "", "Show help message and exit", Action::Help},
    {"version", "v", false, "", "Show version information and exit", Action::Version},
    {"port", "p", true, DefaultPort, "Specify the port to listen on", Action::None},
    {"install-directory", "d", true, defaultInstallDirectory, "Install directory", Action::None},
    {"install", "i", false, "", "Install as a Windows service", Action::Install},
    {"uninstall", "u", false, "", "Uninstall the Windows service", Action::Uninstall},
    {"start", "s", false, "", "Start the Windows service", Action::Start},
    {"stop", "t", false, "", "Stop the Windows service", Action::Stop},
    {"restart", "r", false, "", "Restart the Windows service", Action::Restart},
}};

// The long name's value, unless it holds the default and the short name something else.
std::string textOption(const FlagSet& flags, std::string_view longName, std::string_view shortName,
                       std::string_view defaultValue) {
    const std::string& longValue = flags.getString(longName);
    const std::string& shortValue = flags.getString(shortName);
    if (longValue == defaultValue && shortValue != defaultValue) return shortValue;
    return longValue;
}

void logOutcome(const platform::Status& error, std::string_view failure, std::string_view success) {
    if (error)
        platform::logError(failure, {{"err", error->text()}});
    else
        platform::logInfo(success);
}

}  // namespace

void registerOptions(FlagSet& flags) {
    for (const auto& option : options) {
        for (auto name : {option.longName, option.shortName}) {
            if (option.isText)
                flags.addString(std::string(name), std::string(option.defaultValue), std::string(option.usage));
            else
                flags.addBool(std::string(name), false, std::string(option.usage));
        }
    }
}

std::variant<CommandLine, FlagError> parseCommandLine(std::span<const std::string> argv) {
    CommandLine commandLine;
    if (!argv.empty()) commandLine.sourcePath = argv.front();
    FlagSet flags(commandLine.sourcePath);
    registerOptions(flags);
    if (auto error = flags.parse(argv.empty() ? argv : argv.subspan(1))) return std::move(*error);

    for (const auto& option : options) {
        if (option.isText) continue;
        if (flags.getBool(option.longName) || flags.getBool(option.shortName)) {
            commandLine.action = option.action;
            break;
        }
    }
    commandLine.port = textOption(flags, "port", "p", DefaultPort);
    commandLine.installDirectory = textOption(flags, "install-directory", "d", defaultInstallDirectory);
    return commandLine;
}

bool hasAction(const CommandLine& commandLine) { return commandLine.action != Action::None; }

int runCommand(const CommandLine& commandLine, service::ServiceManager& services, std::ostream& helpOut,
               const SleepFor& sleep) {
    switch (commandLine.action) {
    case Action::None:
        return 0;
    case Action::Help: {
        bool admin = services.isAdmin();
        helpOut << helpText(admin, services.serviceExists(serviceName));
        helpOut.flush();
        return 0;
    }
    case Action::Version:
        platform::logInfo("Version", {{"version", vyrnVersion}, {"buildDate", buildDate}});
        return 0;
    case Action::Install: {
        auto error = services.installService(serviceName, commandLine.sourcePath, commandLine.port,
                                             commandLine.installDirectory);
        logOutcome(error, "Failed to install service", "Service installed successfully.");
        return error ? 1 : 0;
    }
    case Action::Uninstall: {
        // The manager leaves the success record and the end of the process to this caller.
        auto error = services.uninstallService(serviceName);
        logOutcome(error, "Failed to uninstall service", "Service uninstalled successfully.");
        return error ? 1 : 0;
    }
    case Action::Start: {
        auto error = services.startService(serviceName);
        logOutcome(error, "Failed to start service", "Service started successfully.");
        return error ? 1 : 0;
    }
    case Action::Stop: {
        auto error = services.stopService(serviceName);
        logOutcome(error, "Failed to stop service", "Service stopped successfully.");
        return error ? 1 : 0;
    }
    case Action::Restart: {
        // A service that fails to stop may already be stopped; starting it is still worth a try.
        if (auto error = services.stopService(serviceName))
            platform::logError("Failed to stop service", {{"err", error->text()}});
        sleep(std::chrono::seconds(15));
        auto error = services.startService(serviceName);
        logOutcome(error, "Failed to start service", "Service restarted successfully.");
        return error ? 1 : 0;
    }
    }
    return 0;
}

}  // namespace vyrn
