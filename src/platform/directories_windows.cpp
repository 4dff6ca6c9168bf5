// Creating directories on Windows, where there are no permission bits to give and a directory
// takes the permissions of the folder it is made in; the installer's get ACLs of their own.
#include <windows.h>

#include "platform/directories.hpp"
#include "platform/windows_security.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

Status makeDirectories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (partial == partial.root_path() || partial == partial.root_name()) continue;
        if (::CreateDirectoryW(partial.c_str(), nullptr)) continue;
        DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS) {
            DWORD attributes = ::GetFileAttributesW(partial.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            return Error("mkdir " + partial.string() + ": not a directory");
        }
        return Error("mkdir " + partial.string() + ": " + windowsErrorText(code));
    }
    return {};
}

Status restrictDirectoryAccess(const std::filesystem::path& dir, DirectoryAccess access) {
    // Inherited by files and folders made inside (OICI). FA: full control; 0x1200a9: read and
    // execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE). SY: LocalSystem, which runs the
    // service; BA: the Administrators; BU: the Users.
    const wchar_t* sddl = access == DirectoryAccess::Program
                              ? L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
                              : L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    return protectWithAcl(dir, sddl);
}

}  // namespace vyrn::platform
