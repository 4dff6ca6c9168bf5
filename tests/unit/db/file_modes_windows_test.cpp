// The key seed on Windows, where files have no mode bits: a protected ACL that lets only the
// owner, the system and the administrators in, with nothing inherited from the folder.
#include <windows.h>
// windows.h first: the security headers need its types.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <fstream>
#include <string>

#include "db/key_seed.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::db {
namespace {

std::wstring aclText(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = path.wstring();
    EXPECT_EQ(::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                      nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* text = nullptr;
    std::wstring result;
    if (descriptor && ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    if (descriptor) ::LocalFree(descriptor);
    return result;
}

// Whether this file system keeps the ACLs set on its files: wine keeps them only where it can
// store extended attributes, and otherwise makes one up from the Unix mode bits.
bool keepsAcls(const std::filesystem::path& dir) {
    auto probe = dir / "acl-probe";
    std::ofstream(probe) << "probe";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        return false;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    std::wstring name = probe.wstring();
    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                            nullptr);
    ::LocalFree(descriptor);
    return aclText(probe) == L"D:P(A;;FA;;;SY)";
}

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
