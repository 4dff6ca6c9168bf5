// The installation's key seed for sealed settings: VYRNUUID, or a seed made once and kept in etc/.
#pragma once

#include <filesystem>
#include <string>

#include "platform/error.hpp"

namespace vyrn::db {

inline constexpr const char* kKeySeedEnv = "VYRNUUID";
inline constexpr const char* kKeySeedFileName = "key-seed";

// Read once per process: the environment variable when set, else the seed file in etc/, made
// (mode 0600) on first need. The seed itself is never logged.
platform::Result<std::string> keySeed();

// The seed as it would be resolved for a given etc/ directory and environment value (no caching).
platform::Result<std::string> resolveKeySeed(const char* environmentValue, const std::filesystem::path& etcDir);

// A fresh seed: hex digit groups of 8, 4, 4, 4 and 10 joined by hyphens.
platform::Result<std::string> generateKeySeed();

// Tests fix the seed (or clear it with an empty text so it is resolved again).
void setKeySeedForTesting(std::string seed);

}  // namespace vyrn::db
