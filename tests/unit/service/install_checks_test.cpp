// Where an install may go and which directories may be removed.
#include "service/install_checks.hpp"

#include <gtest/gtest.h>

#include "platform/paths.hpp"

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

TEST(InstallChecks, InstallDirectoriesAreMadeAbsoluteAndNormal) {
    auto plain = resolveInstallDirectory("/opt/vyrn");
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain->is_absolute()) << *plain;
    // Only the ending is compared, because on Windows an absolute path also has a drive in front.
    EXPECT_TRUE(plain->generic_string().ends_with("/opt/vyrn")) << *plain;
    // Normalizing drops "." and the trailing slashes and cancels "x/..", so both spellings come to
    // /opt/vyrn.
    for (const char* given : {"/opt/vyrn/", "/opt/./x/../vyrn//"}) {
        auto resolved = resolveInstallDirectory(given);
        ASSERT_TRUE(resolved.ok()) << given;
        EXPECT_EQ(*resolved, *plain) << given;
    }
    auto relative = resolveInstallDirectory("relative/vyrn");
    ASSERT_TRUE(relative.ok());
    // make_preferred turns the slashes into backslashes on Windows and changes nothing on POSIX.
    EXPECT_EQ(*relative, (fs::current_path() / "relative/vyrn").make_preferred());
    // The command line's text is UTF-8 on every platform.
    auto lettered = resolveInstallDirectory("relative/Vyrn Überwachung");
    ASSERT_TRUE(lettered.ok());
    EXPECT_EQ(platform::pathUtf8(lettered->filename()), "Vyrn Überwachung");
}

TEST(InstallChecks, ReasonsToKeepADirectory) {
    struct Case {
        fs::path dir;
        std::optional<fs::path> newDir;
        bool marker;
        std::optional<std::string> reason;
    };
    // A marker is necessary but not sufficient: /opt is kept although it has one. "/" also
    // contains /opt/vyrn, yet the root reason is the one reported. /opt/vyrn2 begins with the text
    // /opt/vyrn but is a sibling, so paths must be compared by whole components, not as strings.
    // Without a new directory, the location rules about it do not apply.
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
        EXPECT_EQ(reasonToKeepDirectory(c.dir, c.newDir, c.marker), c.reason)
            << c.dir << " " << c.newDir.value_or("(none)") << " " << c.marker;
    }
}

}  // namespace
}  // namespace vyrn::service
