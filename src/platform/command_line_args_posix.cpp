/*
 * Copies the arguments, argv[0] included, into strings with their bytes unchanged.
 */
#include "platform/command_line_args.hpp"

namespace vyrn::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace vyrn::platform
