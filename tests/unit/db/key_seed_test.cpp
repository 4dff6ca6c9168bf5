/*
 * Checks where resolveKeySeed takes the seed from: a non-empty first argument wins and leaves the
 * directory untouched, otherwise a seed is kept in the directory and found again there, and a
 * directory that cannot be used gives an error.
 */
#include "db/key_seed.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::db {
namespace {

TEST(KeySeed, EnvironmentValueWinsAndNothingIsWritten) {
    testing::TempDir dir;
    auto seed = resolveKeySeed("11111111-2222-3333-4444-5555555555", dir.path());
    ASSERT_TRUE(seed.ok());
    EXPECT_EQ(*seed, "11111111-2222-3333-4444-5555555555");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kKeySeedFileName));
}

TEST(KeySeed, WithoutEnvironmentASeedIsMadeOnce) {
    testing::TempDir dir;
    testing::LogCapture capture;
    auto first = resolveKeySeed(nullptr, dir.path());
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{10}")))
        << *first;
    EXPECT_TRUE(capture.contains("Created a new key seed for sealed settings"));
    EXPECT_FALSE(capture.contains(*first)) << "the seed itself is never logged";

    capture.clear();
    // An empty string counts as no value, just like the null above, so this call has to come back
    // with what the first one stored in the same directory.
    auto second = resolveKeySeed("", dir.path());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
    EXPECT_FALSE(capture.contains("Created a new key seed"));
}

TEST(KeySeed, UnwritableDirectoryIsAnError) {
    auto seed = resolveKeySeed(nullptr, "/nonexistent-dir/etc");
    EXPECT_FALSE(seed.ok());
}

}  // namespace
}  // namespace vyrn::db
