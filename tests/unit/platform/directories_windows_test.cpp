// Who may use a folder the installer made, on Windows: a protected ACL that what is made inside
// inherits, with the users let in to read and run the program's folder and kept out of the data.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/directories.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_acl.hpp"

namespace vyrn::platform {
namespace {

namespace fs = std::filesystem;
using testing::aclText;

TEST(Directories, TheInstallersFoldersGetProtectedAclsThatTheirFilesInherit) {
    testing::TempDir temp;
    if (!testing::keepsAcls(temp.path())) {
        GTEST_SKIP() << "this file system keeps no ACLs (wine without extended attributes)";
    }
    const fs::path program = temp.path() / "Vyrn";
    const fs::path data = program / "var";
    ASSERT_TRUE(makeDirectories(program).ok());
    ASSERT_TRUE(restrictDirectoryAccess(program, DirectoryAccess::Program).ok());
    ASSERT_TRUE(makeDirectories(data).ok());
    ASSERT_TRUE(restrictDirectoryAccess(data, DirectoryAccess::Private).ok());
    std::ofstream(program / "vyrn.exe") << "program";
    std::ofstream(data / "nxrules.db") << "data";

    EXPECT_EQ(aclText(program), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    EXPECT_EQ(aclText(data), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    // Files made inside inherit the folder's entries (ID: inherited), the users' read and run too.
    EXPECT_EQ(aclText(program / "vyrn.exe"), L"D:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)");
    EXPECT_EQ(aclText(data / "nxrules.db"), L"D:(A;ID;FA;;;SY)(A;ID;FA;;;BA)");
}

TEST(Directories, AFolderThatIsNotThereCannotBeProtected) {
    testing::TempDir temp;
    auto restricted = restrictDirectoryAccess(temp.path() / "missing", DirectoryAccess::Private);
    ASSERT_FALSE(restricted.ok());
    EXPECT_TRUE(restricted.error().text().starts_with("protect ")) << restricted.error().text();
}

}  // namespace
}  // namespace vyrn::platform
