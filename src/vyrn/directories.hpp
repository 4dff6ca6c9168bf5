// The directories beside the executable that every invocation makes sure of.
#pragma once

#include "platform/error.hpp"
#include "platform/paths.hpp"

namespace vyrn {

// mkdir -p with mode 0755 (less the umask).
platform::Status makeDirectories(const std::filesystem::path& path);

// etc, var and var/backup; a failure is logged and ends the process with status 1.
void createProgramDirectories(const platform::ProgramPaths& paths);

}  // namespace vyrn
