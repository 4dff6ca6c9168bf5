// Where an install may go and which directories may be removed.
#include "service/install_checks.hpp"

#include <gtest/gtest.h>

namespace vyrn::service {
namespace {

namespace fs = std::filesystem;

TEST(InstallChecks, InstallDirectoriesAreMadeAbsoluteAndNormal) {
    const std::vector<std::pair<std::string, fs::path>> cases = {
        {"/opt/vyrn", "/opt/vyrn"},
        {"/opt/vyrn/", "/opt/vyrn"},
        {"/opt/./x/../vyrn//", "/opt/vyrn"},
        {"relative/vyrn", fs::current_path() / "relative/vyrn"},
    };
    for (const auto& [given, expected] : cases) {
        auto resolved = resolveInstallDirectory(given);
        ASSERT_TRUE(resolved.ok()) << given;
        EXPECT_EQ(*resolved, expected) << given;
    }
}

TEST(InstallChecks, ReasonsToKeepADirectory) {
    struct Case {
        fs::path dir;
        std::optional<fs::path> newDir;
        bool marker;
        std::optional<std::string> reason;
    };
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
