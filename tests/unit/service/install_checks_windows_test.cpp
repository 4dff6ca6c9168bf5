// Where an install may go on Windows, with the folders the system itself names: any folder on any
// drive, but not a drive's root nor the Windows, system and profile folders.
#include <gtest/gtest.h>

#include "platform/paths.hpp"
#include "service/install_checks.hpp"
#include "service/windows_folders.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

TEST(InstallChecksOnWindows, DriveLettersAreFoldersLikeAnyOther) {
    // Takes the real folders from the system, so the rows below expect Windows to be installed on
    // C: with its usual folder names.
    const SystemDirectories system = SystemDirectories::windows(systemWindowsFolders()->systemFolders());
    struct Case {
        std::string dir;
        // The end of the message, which may also be the whole of it, as in the rows for the drive
        // roots.
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"C:\\Vyrn", ""},
        {"D:\\Vyrn", ""},
        {"c:\\vyrn\\", ""},
        {"C:\\Tools\\Vyrn", ""},
        {"C:\\", "refusing to install into C:\\: it is the root of a drive"},
        {"D:\\", "refusing to install into D:\\: it is the root of a drive"},
        {"C:\\Windows", "it is the Windows folder"},
        {"c:\\windows\\system32", "it is a system folder"},
        {"C:\\Program Files", "it is a system folder"},
        {"C:\\Users", "it is the profiles folder"},
        {"C:\\Users\\Public", "it is a user's profile folder"},
    };
    for (const auto& c : cases) {
        auto resolved = resolveInstallDirectory(c.dir, system);
        if (c.refusal.empty()) {
            EXPECT_TRUE(resolved.ok()) << c.dir << ": " << resolved.error().text();
        } else {
            ASSERT_FALSE(resolved.ok()) << c.dir;
            // The start and the end are checked apart, so the rows need not repeat how the refused
            // path is spelled between them.
            EXPECT_TRUE(resolved.error().text().starts_with("refusing to install into ")) << resolved.error().text();
            EXPECT_TRUE(resolved.error().text().ends_with(c.refusal)) << resolved.error().text();
        }
    }
}

// No folders are listed, so a refusal here can only come from the rule for roots.
TEST(InstallChecksOnWindows, TheRootOfANetworkShareIsADriveRoot) {
    const SystemDirectories system = SystemDirectories::windows({});
    // std::filesystem takes \\server as the root name and share as the first folder below it, so
    // comparing with root_path() alone would miss this case. The share counts as a root with or
    // without its trailing backslash, and a folder right inside it is accepted just as D:\Vyrn is.
    EXPECT_EQ(system.reason(fs::path(L"\\\\server\\share")), "it is the root of a drive");
    EXPECT_EQ(system.reason(fs::path(L"\\\\server\\share\\")), "it is the root of a drive");
    EXPECT_EQ(system.reason(fs::path(L"\\\\server\\share\\Vyrn")), std::nullopt);
    EXPECT_EQ(system.reason(fs::path(L"D:\\Vyrn")), std::nullopt);
}

}  // namespace
}  // namespace vyrn::service
