// The program's directories on POSIX systems: each one made takes the owner and group of the
// directory it is made in, so that the program run by hand as root makes nothing the service's
// account cannot write; one that was there keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directories.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::platform {
namespace {

namespace fs = std::filesystem;

struct Owner {
    uid_t uid;
    gid_t gid;
    bool operator==(const Owner&) const = default;
};

Owner ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid};
}

TEST(Directories, MadeDirectoriesTakeTheOwnerOfTheDirectoryTheyAreMadeIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes directories for another account";
    testing::TempDir temp;
    // An installation whose var/ belongs to the service's account, as the installer leaves it.
    const Owner service{54321, 54322};
    const fs::path install = temp.path() / "vyrn";
    fs::create_directories(install / "var");
    ASSERT_EQ(::chown((install / "var").c_str(), service.uid, service.gid), 0);
    fs::create_directories(install / "etc");  // root's, as an etc/ that was there before

    ASSERT_TRUE(makeDirectories(install / "var" / "backup").ok());
    ASSERT_TRUE(makeDirectories(install / "var" / "logs" / "old").ok());
    ASSERT_TRUE(makeDirectories(install / "etc").ok());

    EXPECT_EQ(ownerOf(install / "var" / "backup"), service);
    EXPECT_EQ(ownerOf(install / "var" / "logs"), service);
    EXPECT_EQ(ownerOf(install / "var" / "logs" / "old"), service);
    EXPECT_EQ(ownerOf(install / "etc"), ownerOf(install)) << "a directory that was there keeps its owner";
}

TEST(Directories, DirectoriesMadeInTheProcesssOwnKeepItsOwnerAndNeedNoAcl) {
    testing::TempDir temp;
    // Made by this process in a directory of its own: the owner is this process's either way.
    ASSERT_TRUE(makeDirectories(temp.path() / "var" / "backup").ok());
    EXPECT_EQ(ownerOf(temp.path() / "var" / "backup").uid, ::geteuid());
    EXPECT_TRUE(restrictDirectoryAccess(temp.path() / "var", DirectoryAccess::Private).ok())
        << "nothing to do where modes and owners serve";
}

}  // namespace
}  // namespace vyrn::platform
