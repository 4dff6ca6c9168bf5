// The end of the process for failures the program cannot carry on from.
#pragma once

#include <string_view>

namespace vyrn::platform {

// Writes "YYYY/MM/DD hh:mm:ss <text>" to standard error as one line.
void writeToStandardError(std::string_view text);

// Writes the text to standard error as writeToStandardError does and ends the process with
// status 1.
[[noreturn]] void fatal(std::string_view text);

// Flushes what the process has written and ends it with the given status, without running
// destructors of objects other threads may still use.
[[noreturn]] void exitProcess(int status);

}  // namespace vyrn::platform
