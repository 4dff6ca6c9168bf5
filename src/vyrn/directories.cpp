#include "vyrn/directories.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace vyrn {

platform::Status makeDirectories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0755) == 0 || errno == EEXIST) {
            struct stat info{};
            if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            return platform::Error("mkdir " + partial.string() + ": not a directory");
        }
        return platform::Error("mkdir " + partial.string() + ": " + std::strerror(errno));
    }
    return std::nullopt;
}

void createProgramDirectories(const platform::ProgramPaths& paths) {
    struct Step {
        const std::filesystem::path& dir;
        const char* failure;
    };
    const Step steps[] = {{paths.etcDir, "Failed to create config directory"},
                          {paths.varDir, "Failed to create database directory"},
                          {paths.backupDir, "Failed to create backup directory"}};
    for (const auto& step : steps) {
        if (auto error = makeDirectories(step.dir)) {
            platform::logError(step.failure, {{"err", error->text()}});
            platform::exitProcess(1);
        }
    }
}

}  // namespace vyrn
