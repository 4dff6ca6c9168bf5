// Creating directories.
#pragma once

#include <filesystem>

#include "platform/error.hpp"

namespace vyrn::platform {

// mkdir -p with mode 0755 (less the umask); an error names the piece that failed.
Status makeDirectories(const std::filesystem::path& path);

}  // namespace vyrn::platform
