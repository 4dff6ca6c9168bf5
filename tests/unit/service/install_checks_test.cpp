// Where an install may go and which directories may be removed.
#include "service/install_checks.hpp"

#include <gtest/gtest.h>

#include "platform/paths.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

TEST(InstallChecks, InstallDirectoriesAreMadeAbsoluteAndNormal) {
    auto plain = resolveInstallDirectory("/opt/vyrn", SystemDirectories::posix());
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain->is_absolute()) << *plain;
    // Compares the end of the path in generic form, because on Windows an absolute path also
    // carries a drive and uses backslashes.
    EXPECT_TRUE(plain->generic_string().ends_with("/opt/vyrn")) << *plain;
    // In the second spelling "." drops out, "x/.." cancels itself and the trailing slashes go,
    // which leaves /opt/vyrn. The trailing slash matters because a path ending in one has an empty
    // last element and compares unequal to the same path without it.
    for (const char* given : {"/opt/vyrn/", "/opt/./x/../vyrn//"}) {
        auto resolved = resolveInstallDirectory(given, SystemDirectories::posix());
        ASSERT_TRUE(resolved.ok()) << given;
        EXPECT_EQ(*resolved, *plain) << given;
    }
    auto relative = resolveInstallDirectory("relative/vyrn", SystemDirectories::posix());
    ASSERT_TRUE(relative.ok());
    // A relative directory is taken from the current directory; make_preferred() gives the
    // expected path the platform's own separators.
    EXPECT_EQ(*relative, (fs::current_path() / "relative/vyrn").make_preferred());
    // The command line's text is UTF-8 on every platform.
    auto lettered = resolveInstallDirectory("relative/Vyrn Überwachung", SystemDirectories::posix());
    ASSERT_TRUE(lettered.ok());
    EXPECT_EQ(platform::pathUtf8(lettered->filename()), "Vyrn Überwachung");
}

TEST(InstallChecks, ReasonsToKeepADirectory) {
    struct Case {
        fs::path dir;
        // Empty when there is no new install directory to protect; the three reasons that concern
        // it then cannot apply.
        std::optional<fs::path> newDir;
        bool marker;
        // Empty when the directory may be removed.
        std::optional<std::string> reason;
    };
    // A marker does not override the other reasons: /opt has one and is still kept. Paths are
    // compared by whole elements, so /opt/vyrn2 is not inside /opt/vyrn although its text begins
    // with it.
    const std::vector<Case> cases = {
        {"/srv/old", "/opt/vyrn", true, std::nullopt},
        {"/srv/old", std::nullopt, true, std::nullopt},
        {"/srv/old", std::nullopt, false, "it holds no installer marker"},
        {"/opt", std::nullopt, true, "it is the root or a top-level directory"},
        {"/", "/opt/vyrn", true, "it is the root or a top-level directory"},
        {"/opt/vyrn", "/opt/vyrn", true, "it is the new install directory"},
        {"/opt/vyrn", "/opt/vyrn/sub/new", true, "it contains the new install directory"},
        {"/opt/vyrn/etc", "/opt/vyrn", true, "it is inside the new install directory"},
        {"/opt/vyrn2", "/opt/vyrn", true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonToKeepDirectory(c.dir, c.newDir, c.marker, SystemDirectories::posix()), c.reason)
            << c.dir << " " << c.newDir.value_or("(none)") << " " << c.marker;
    }
}

// The Windows rule, on this platform's own paths: `root` stands for a drive's root (C:\ on
// Windows, / elsewhere), so a folder right inside it is what C:\Vyrn and D:\Vyrn are there.
TEST(InstallChecks, OnWindowsOnlyDriveRootsAndTheSystemsFoldersAreRefused) {
    const fs::path root = fs::current_path().root_path();
    // Each entry gives a folder, the reason to refuse it, and the reason to refuse folders
    // directly inside it, where an empty text means they are allowed. So Users/alice is refused,
    // while Users/alice/Vyrn and Windows/Vyrn are accepted.
    const SystemDirectories windows = SystemDirectories::windows({
        {root / "Windows", "the Windows folder", ""},
        {root / "Windows" / "System32", "a system folder", ""},
        {root / "Program Files", "a system folder", ""},
        {root / "Users", "the profiles folder", "a user's profile folder"},
    });
    struct Case {
        fs::path dir;
        std::optional<std::string> windowsReason;
        bool posixRefuses;
    };
    // The Windows rule goes by the listed folders, ignoring case; the POSIX rule goes by depth
    // alone. Hence Vyrn right under the root is refused only by POSIX, and Windows/System32, two
    // levels down, only by Windows.
    const std::vector<Case> cases = {
        {root, "it is the root of a drive", true},
        {root / "Vyrn", std::nullopt, true},
        {root / "Vyrn Überwachung", std::nullopt, true},
        {root / "Tools" / "Vyrn", std::nullopt, false},
        {root / "Windows", "it is the Windows folder", true},
        {root / "WINDOWS", "it is the Windows folder", true},
        {root / "Windows" / "System32", "it is a system folder", false},
        {root / "windows" / "system32", "it is a system folder", false},
        {root / "Windows" / "Vyrn", std::nullopt, false},
        {root / "Program Files", "it is a system folder", true},
        {root / "Program Files" / "Vyrn", std::nullopt, false},
        {root / "Users", "it is the profiles folder", true},
        {root / "Users" / "alice", "it is a user's profile folder", false},
        {root / "Users" / "alice" / "Vyrn", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const fs::path dir = c.dir.lexically_normal();
        EXPECT_EQ(windows.reason(dir), c.windowsReason) << dir;
        EXPECT_EQ(SystemDirectories::posix().reason(dir).has_value(), c.posixRefuses) << dir;
        // With a marker and no new directory, the system's rule is the only one left that can keep
        // the directory, so both functions must give the same reason.
        EXPECT_EQ(reasonToKeepDirectory(dir, std::nullopt, true, windows), c.windowsReason) << dir;

        auto resolved = resolveInstallDirectory(platform::pathUtf8(dir), windows);
        if (c.windowsReason) {
            // Has to stop the test here, as the error is read next.
            ASSERT_FALSE(resolved.ok()) << dir;
            // The message names the resolved path. weakly_canonical() is used as it accepts
            // folders that do not exist here, such as Windows.
            EXPECT_EQ(
                resolved.error().text(),
                "refusing to install into " + platform::pathUtf8(fs::weakly_canonical(dir)) + ": " + *c.windowsReason);
        } else {
            // GoogleTest builds the streamed text only when the check fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(resolved.ok()) << dir << ": " << resolved.error().text();
        }
    }
}

}  // namespace
}  // namespace vyrn::service
