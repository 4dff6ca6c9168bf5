// The ACL of a file or folder as SDDL text, and whether this file system keeps ACLs at all: for
// the tests of Windows back ends (included only by *_windows_test.cpp files).
#pragma once

#include <windows.h>
// windows.h first: the security headers need its types.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vyrn::testing {

// The DACL of `path` in SDDL ("D:P(A;;FA;;;SY)..."); empty when it cannot be read.
inline std::wstring aclText(const std::filesystem::path& path) {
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
inline bool keepsAcls(const std::filesystem::path& dir) {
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
    const bool kept = aclText(probe) == L"D:P(A;;FA;;;SY)";
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return kept;
}

}  // namespace vyrn::testing
