// The program's own directories beside the executable (etc, var, var/backup), made sure of at every invocation.
#pragma once

#include "platform/paths.hpp"

namespace vyrn {

// etc, var and var/backup; a failure is logged and ends the process with status 1.
void createProgramDirectories(const platform::ProgramPaths& paths);

}  // namespace vyrn
