// The system's folders as Windows names them (GetWindowsDirectoryW, GetSystemDirectoryW and the
// known folders of the shell), and the installer's ACLs.
#include <windows.h>
// After <windows.h>, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "service/windows_folders.hpp"

namespace vyrn::service {

namespace {

// The path of a known folder, or an empty one.
std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) result = path;
    ::CoTaskMemFree(path);
    return result;
}

template <class Getter>
std::filesystem::path folderFrom(Getter get) {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = get(path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    return std::filesystem::path(std::wstring(path, length));
}

class SystemWindowsFolders final : public WindowsFolders {
public:
    std::vector<SystemFolder> systemFolders() override {
        std::vector<SystemFolder> folders = {
            {folderFrom(::GetWindowsDirectoryW), "the Windows folder", ""},
            {folderFrom(::GetSystemDirectoryW), "a system folder", ""},
            {knownFolder(FOLDERID_SystemX86), "a system folder", ""},
            {knownFolder(FOLDERID_ProgramFiles), "a system folder", ""},
            {knownFolder(FOLDERID_ProgramFilesX86), "a system folder", ""},
            {knownFolder(FOLDERID_ProgramData), "a system folder", ""},
            // C:\Users, and in it every user's profile folder, C:\Users\Public among them.
            {knownFolder(FOLDERID_UserProfiles), "the profiles folder", "a user's profile folder"},
            // A profile elsewhere: the administrator's own.
            {knownFolder(FOLDERID_Profile), "a user's profile folder", ""},
        };
        std::erase_if(folders, [](const SystemFolder& folder) { return folder.path.empty(); });
        return folders;
    }

    platform::Status restrictAccess(const std::filesystem::path& dir, platform::DirectoryAccess access) override {
        return platform::restrictDirectoryAccess(dir, access);
    }
};

}  // namespace

std::unique_ptr<WindowsFolders> systemWindowsFolders() { return std::make_unique<SystemWindowsFolders>(); }

}  // namespace vyrn::service
