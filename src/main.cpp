// Vyrn's entry point: wires the command line, the service manager and the server together.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line_args.hpp"
#include "platform/fatal.hpp"
#include "platform/paths.hpp"
#include "service/service_logging.hpp"
#include "service/service_manager.hpp"
#include "service/service_runtime.hpp"
#include "vyrn/build_info.hpp"
#include "vyrn/command_line.hpp"
#include "vyrn/program_directories.hpp"
#include "vyrn/server.hpp"

int main(int argc, char** argv) {
    using namespace vyrn;

    const auto& paths = platform::programPaths();
    createProgramDirectories(paths);

    auto runningAsService = service::isWindowsService();
    if (!runningAsService) {
        platform::fatal("Failed to determine if running as service: " + runningAsService.error().text());
    }
    // The installed service is started without arguments. A command typed in a shell that a
    // service manager started (a desktop's terminal can be one) still acts on its options.
    if (*runningAsService && argc <= 1) {
        service::startServiceLogging();
        service::runService(
            kServiceName, [](service::ServiceNotifier& notifier) { runServer(notifier); },
            [] { shutdownToken().cancel(); });
        platform::exitProcess(0);
    }

    if (argc > 1) {
        std::vector<std::string> args = platform::commandLineArguments(argc, argv);
        auto parsed = parseCommandLine(args);
        if (auto* error = std::get_if<FlagError>(&parsed)) {
            std::cerr << error->output << std::flush;
            platform::exitProcess(error->exitStatus);
        }
        auto commandLine = std::get<CommandLine>(parsed);
        // An install copies the file the process runs from, whatever name it was started by
        // ("vyrn" found on the PATH, or typed without ".exe").
        commandLine.sourcePath = platform::pathUtf8(platform::currentExecutablePath());
        if (hasAction(commandLine)) {
            auto services = service::platformServiceManager();
            int status = runCommand(commandLine, *services, std::cerr,
                                    [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); });
            platform::exitProcess(status);
        }
    }

    service::SilentNotifier foreground;
    runServer(foreground);
    platform::exitProcess(0);
}
