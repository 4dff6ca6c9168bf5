// Texts fixed when the program is built.
#pragma once

#include <string_view>

// Set by the build (CMakeLists.txt); every target that sees this header has them.
#if !defined(VYRN_VERSION) || !defined(VYRN_BUILD_DATE)
#error "VYRN_VERSION and VYRN_BUILD_DATE come from the build"
#endif

namespace vyrn::platform {

inline constexpr std::string_view vyrnVersion = VYRN_VERSION;
inline constexpr std::string_view buildDate = VYRN_BUILD_DATE;
inline constexpr std::string_view DefaultPort = "8080";
inline constexpr std::string_view serviceName = "vyrn";

// The operating-system and processor words of this build, as the version text names them.
#if defined(_WIN32)
inline constexpr std::string_view buildOsWord = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view buildOsWord = "darwin";
#else
inline constexpr std::string_view buildOsWord = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view buildArchWord = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view buildArchWord = "arm64";
#else
inline constexpr std::string_view buildArchWord = "386";
#endif

}  // namespace vyrn::platform
