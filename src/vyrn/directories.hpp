// The directories beside the executable that every invocation makes sure of.
#pragma once

#include "platform/paths.hpp"

namespace vyrn {

// etc, var and var/backup; a failure is logged and ends the process with status 1.
void createProgramDirectories(const platform::ProgramPaths& paths);

}  // namespace vyrn
