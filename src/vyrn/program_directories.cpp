#include "vyrn/program_directories.hpp"

#include "platform/directories.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace vyrn {

void createProgramDirectories(const platform::ProgramPaths& paths) {
    struct Step {
        const std::filesystem::path& dir;
        const char* failure;
    };
    const Step steps[] = {{paths.etcDir, "Failed to create config directory"},
                          {paths.varDir, "Failed to create database directory"},
                          {paths.backupDir, "Failed to create backup directory"}};
    for (const auto& step : steps) {
        if (auto made = platform::makeDirectories(step.dir); !made.ok()) {
            platform::logError(step.failure, {{"err", made.error().text()}});
            platform::exitProcess(1);
        }
    }
}

}  // namespace vyrn
