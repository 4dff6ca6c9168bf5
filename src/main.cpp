// Vyrn's entry point: wires the command line, the service manager and the server together.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "handlers/request_handler.hpp"
#include "platform/fatal.hpp"
#include "platform/paths.hpp"
#include "service/service_manager.hpp"
#include "vyrn/command_line.hpp"
#include "vyrn/directories.hpp"
#include "vyrn/server.hpp"

int main(int argc, char** argv) {
    using namespace vyrn;

    const auto& paths = platform::programPaths();
    createProgramDirectories(paths);

    auto runningAsService = service::isWindowsService();
    if (!runningAsService) {
        platform::fatal("Failed to determine if running as service: " + runningAsService.error().text());
    }
    if (*runningAsService) {
        // TODO(service): the service runtime takes over here.
        return 0;
    }

    if (argc > 1) {
        std::vector<std::string> args(argv, argv + argc);
        auto parsed = parseCommandLine(args);
        if (auto* error = std::get_if<FlagError>(&parsed)) {
            std::cerr << error->output << std::flush;
            platform::exitProcess(error->exitStatus);
        }
        const auto& commandLine = std::get<CommandLine>(parsed);
        if (hasAction(commandLine)) {
            auto services = service::platformServiceManager();
            int status = runCommand(commandLine, *services, std::cerr,
                                    [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); });
            platform::exitProcess(status);
        }
    }

    runServer(handlers::requestHandler);
    platform::exitProcess(0);
}
