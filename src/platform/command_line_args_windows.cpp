/*
 * Splits the wide command line and narrows each piece, or returns argv as given when the split
 * fails or its count differs from argc.
 */
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include "platform/command_line_args.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    // The pointers and their strings come in one block, so a single LocalFree releases both.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide) ::LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace vyrn::platform
