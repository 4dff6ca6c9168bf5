// Texts fixed when the program is built, and the names the command line and the service share.
#pragma once

#include <string_view>

namespace vyrn {

// The version and build date come from the build (VYRN_VERSION, VYRN_BUILD_DATE); they are
// defined in build_info.cpp, the one file compiled with those macros.
extern const std::string_view vyrnVersion;
extern const std::string_view buildDate;

inline constexpr std::string_view DefaultPort = "8080";
// The name under which the service is registered.
inline constexpr std::string_view serviceName = "vyrn";
inline constexpr std::string_view defaultInstallDirectory = "C:\\Program Files\\Vyrn";

}  // namespace vyrn
