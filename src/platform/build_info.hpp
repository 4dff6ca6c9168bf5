// Texts fixed when the program is built.
#pragma once

#include <string_view>

// Set by the build (CMakeLists.txt); every target that sees this header has them.
#if !defined(VYRN_VERSION) || !defined(VYRN_BUILD_DATE)
#error "VYRN_VERSION and VYRN_BUILD_DATE come from the build"
#endif

namespace vyrn::platform {

inline constexpr std::string_view kVyrnVersion = VYRN_VERSION;
inline constexpr std::string_view kBuildDate = VYRN_BUILD_DATE;
inline constexpr std::string_view kDefaultPort = "8080";
inline constexpr std::string_view kServiceName = "vyrn";

// The operating-system and processor words of this build, as the version text names them.
#if defined(_WIN32)
inline constexpr std::string_view kBuildOsWord = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kBuildOsWord = "darwin";
#else
inline constexpr std::string_view kBuildOsWord = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kBuildArchWord = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kBuildArchWord = "arm64";
#else
inline constexpr std::string_view kBuildArchWord = "386";
#endif

}  // namespace vyrn::platform
