// The key seed on Windows, where files have no mode bits: a protected ACL that lets only the
// owner, the system and the administrators in, with nothing inherited from the folder.
#include <gtest/gtest.h>

#include <string>

#include "db/key_seed.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_acl.hpp"

namespace vyrn::db {
namespace {

using testing::aclText;
using testing::keepsAcls;

TEST(FileModes, KeySeedHasAPrivateAcl) {
    testing::TempDir dir;
    if (!keepsAcls(dir.path())) GTEST_SKIP() << "this file system keeps no ACLs (wine without extended attributes)";
    ASSERT_TRUE(resolveKeySeed(nullptr, dir.path()).ok());
    std::wstring acl = aclText(dir.path() / kKeySeedFileName);
    SCOPED_TRACE(std::string(acl.begin(), acl.end()));
    EXPECT_EQ(acl.rfind(L"D:P", 0), 0u) << "protected, nothing inherited";
    EXPECT_EQ(acl.find(L";;;WD)"), std::wstring::npos) << "no entry for everyone";
    EXPECT_EQ(acl.find(L";;;BU)"), std::wstring::npos) << "no entry for the users";
    EXPECT_NE(acl.find(L";;;SY)"), std::wstring::npos);
}

}  // namespace
}  // namespace vyrn::db
