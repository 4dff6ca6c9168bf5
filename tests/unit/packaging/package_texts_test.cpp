// The texts the packages take from the program: versions in the forms Debian and Windows
// Installer accept, and the recovery actions as sc.exe takes them.
#include "packaging/package_texts.hpp"

#include <gtest/gtest.h>

#include "platform/build_info.hpp"
#include "service/systemd_unit.hpp"

namespace vyrn::packaging {
namespace {

using namespace std::chrono_literals;

struct VersionCase {
    std::string_view version;
    std::string_view debian;  // empty: refused
    std::string_view msi;     // empty: refused
};

TEST(PackageTexts, VersionsInTheFormsOfEachPackage) {
    const VersionCase cases[] = {
        {"v0.6.6-beta", "0.6.6~beta", "0.6.6"},
        {"v0.6.6", "0.6.6", "0.6.6"},
        {"0.7.0-rc.1", "0.7.0~rc.1", "0.7.0"},
        {"v1.2", "1.2", "1.2.0"},
        {"v2", "2", "2.0.0"},
        {"v1.2.3.4", "1.2.3.4", "1.2.3"},
        {"v1.2.3+build7", "1.2.3+build7", "1.2.3"},
        {"v255.255.65535", "255.255.65535", "255.255.65535"},
        {"v256.0.0", "256.0.0", ""},
        {"v1.0.65536", "1.0.65536", ""},
        {"beta", "", ""},
        {"v", "", ""},
        {"", "", ""},
        {"v0.6.6 beta", "", "0.6.6"},
        {"v0.6.6_beta", "", "0.6.6"},
    };
    // Each form as expected, or refused where none is.
    auto expectForm = [](std::string_view version, const platform::Result<std::string>& form,
                         std::string_view expected) {
        if (expected.empty()) {
            EXPECT_FALSE(form) << version << " gave " << (form ? *form : "");
        } else {
            ASSERT_TRUE(form) << version << ": " << form.error().text();
            EXPECT_EQ(*form, expected) << version;
        }
    };
    for (const auto& c : cases) {
        expectForm(c.version, debianVersion(c.version), c.debian);
        expectForm(c.version, msiVersion(c.version), c.msi);
    }
}

TEST(PackageTexts, TheBuildsOwnVersionIsAcceptedByBothPackages) {
    EXPECT_TRUE(packageText("debian-version")) << platform::kVyrnVersion;
    EXPECT_TRUE(packageText("msi-version")) << platform::kVyrnVersion;
    EXPECT_EQ(*packageText("version"), platform::kVyrnVersion);
}

TEST(PackageTexts, RecoveryActionsAsScTakesThem) {
    EXPECT_EQ(scFailureArguments({{30s, 60s, 120s}, 86400s, true}),
              "reset= 86400 actions= restart/30000/restart/60000/restart/120000");
    EXPECT_EQ(scFailureArguments({{5s}, 0s, false}), "reset= 0 actions= restart/5000");
    EXPECT_EQ(*packageText("sc-failure"), "reset= 86400 actions= restart/30000/restart/60000/restart/120000");
    EXPECT_EQ(*packageText("sc-failureflag"), "1");
}

TEST(PackageTexts, TheUnitRunsTheProgramInOptVyrnAsItsOwnAccount) {
    auto unit = packageText("systemd-unit");
    ASSERT_TRUE(unit);
    auto program = service::unitExecutable(*unit);
    ASSERT_TRUE(program) << program.error().text();
    EXPECT_EQ(*program, "/opt/vyrn/vyrn");
    EXPECT_NE(unit->find("\nWorkingDirectory=/opt/vyrn\n"), std::string::npos) << *unit;
    EXPECT_NE(unit->find("\nUser=vyrn\n"), std::string::npos) << *unit;
    EXPECT_NE(unit->find("\nReadWritePaths=/opt/vyrn/etc /opt/vyrn/var\n"), std::string::npos) << *unit;
    EXPECT_EQ(unit->find("CAP_NET_BIND_SERVICE"), std::string::npos) << "the default port needs no capability";
}

TEST(PackageTexts, AnUnknownNameIsAnError) {
    auto text = packageText("colour");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "no package text \"colour\"");
    EXPECT_NE(packageTextNames().find("systemd-unit\n"), std::string_view::npos);
}

}  // namespace
}  // namespace vyrn::packaging
