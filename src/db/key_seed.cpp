/*
 * Hands out one seed string to the whole process, taking the first source that applies: the cached
 * value, a non-empty environment value, the existing file, then a newly written one. keySeed holds
 * seedMutex for the whole lookup, so threads resolve one at a time and share cachedSeed; between
 * processes the file creation decides who wins. Errors travel back to the caller as a Result.
 */
#include "db/key_seed.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/crypto.hpp"
#include "platform/file_io.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::db {

using platform::Error;
using platform::Result;

namespace {

std::mutex seedMutex;
std::optional<std::string> cachedSeed;

std::string trimmed(std::string text) {
    auto end = text.find_last_not_of(" \t\r\n");
    // npos here means nothing but blanks, so erasing from 0 empties the text; otherwise the cut
    // falls after the last kept character: "ab\n" finds 1 and erases from 2.
    text.erase(end == std::string::npos ? 0 : end + 1);
    auto begin = text.find_first_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

Result<std::string> readSeedFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error("failed to read key seed " + path.string() + ": " + std::strerror(errno));
    std::stringstream content;
    content << in.rdbuf();
    std::string seed = trimmed(content.str());
    if (seed.empty()) return Error("failed to read key seed " + path.string() + ": file is empty");
    return seed;
}

// Two processes starting at once agree on the first seed written.
Result<std::string> createSeedFile(const std::filesystem::path& path) {
    auto seed = generateKeySeed();
    if (!seed) return seed.error();
    auto created = platform::createNewFile(path, *seed + "\n", 0600);
    if (!created) return Error("failed to create key seed", created.error());
    // False without an error means this call did not make the file, so the seed on disk replaces
    // the one generated above.
    if (!*created) return readSeedFile(path);
    platform::logInfo("Created a new key seed for sealed settings", {{"path", path.string()}});
    return seed;
}

}  // namespace

Result<std::string> generateKeySeed() {
    auto bytes = platform::randomBytes(15);
    if (!bytes) return bytes.error();
    // 15 bytes give 30 hex digits, which the groups use up exactly: 8 + 4 + 4 + 4 + 10.
    std::string hex = platform::hexEncode(*bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 10);
}

Result<std::string> resolveKeySeed(const char* environmentValue, const std::filesystem::path& etcDir) {
    if (environmentValue != nullptr && *environmentValue != '\0') return std::string(environmentValue);
    auto path = etcDir / kKeySeedFileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return readSeedFile(path);
    return createSeedFile(path);
}

Result<std::string> keySeed() {
    std::lock_guard lock(seedMutex);
    if (cachedSeed) return *cachedSeed;
    auto seed = resolveKeySeed(std::getenv(kKeySeedEnv), platform::programPaths().etcDir);
    // Only a success is cached, so after a failure the next call resolves again.
    if (seed) cachedSeed = *seed;
    return seed;
}

void setKeySeedForTesting(std::string seed) {
    std::lock_guard lock(seedMutex);
    if (seed.empty())
        cachedSeed.reset();
    else
        cachedSeed = std::move(seed);
}

}  // namespace vyrn::db
