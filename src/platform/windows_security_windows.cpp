#include <windows.h>
// windows.h first: the security headers need its types.
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/windows_security.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

Status protectWithAcl(const std::filesystem::path& path, std::wstring_view sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring text(sddl);
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return Error("protect " + path.string() + ": " + windowsErrorText(::GetLastError()));
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    std::wstring name = path.wstring();
    DWORD result = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, acl, nullptr);
    ::LocalFree(descriptor);
    if (result != ERROR_SUCCESS) return Error("protect " + path.string() + ": " + windowsErrorText(result));
    return {};
}

}  // namespace vyrn::platform
