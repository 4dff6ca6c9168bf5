#include "platform/paths.hpp"

namespace vyrn::platform {

// The C runtime takes a path's bytes as they are.
std::string narrowPathForCRuntime(const std::filesystem::path& path) { return path.string(); }

}  // namespace vyrn::platform
