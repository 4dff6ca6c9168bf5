// The modes the program's files get on POSIX systems: the key seed private, the config file
// readable by all (it holds no secret), as the umask allows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/config_file.hpp"
#include "db/key_seed.hpp"
#include "db_fixture.hpp"
#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::db {
namespace {

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(FileModes, KeySeedIsPrivate) {
    testing::TempDir dir;
    ASSERT_TRUE(resolveKeySeed(nullptr, dir.path()).ok());
    EXPECT_EQ(modeOf(dir.path() / kKeySeedFileName), 0600u);
}

using FileModesConfig = DbFixture;

TEST_F(FileModesConfig, NewConfigFileIsReadableByAll) {
    auto loaded = loadConfig(database(), platform::programPaths().configFile);
    EXPECT_TRUE(loaded.error.ok());
    EXPECT_EQ(modeOf(platform::programPaths().configFile), 0644u & ~static_cast<unsigned>(umask(022)));
}

}  // namespace
}  // namespace vyrn::db
