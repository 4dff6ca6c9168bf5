// The program's command-line arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace vyrn::platform {

// argv as given on POSIX systems; on Windows the arguments are read again from the wide command
// line, since argv holds them in the ANSI code page, where a path with other letters is lost.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace vyrn::platform
