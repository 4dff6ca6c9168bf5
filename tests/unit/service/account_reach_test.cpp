// Whether the service's account can pass through every directory on the way to its installation,
// by the mode bits as the kernel reads them: the owner's, else the group's, else the others'.
#include "service/account_reach.hpp"

#include <gtest/gtest.h>

namespace vyrn::service {
namespace {

constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kService = 990;
constexpr std::uint32_t kServiceGroup = 991;
// A second group of the existing account, there to show that a group other than the first in its
// list counts too.
constexpr std::uint32_t kStaff = 50;

// Only the last directory varies. The two above it are 0755 and root's, so they let everyone pass
// and the outcome rests on /srv/apps alone.
std::vector<DirectoryMode> wayThrough(std::uint32_t mode, std::uint32_t owner, std::uint32_t group) {
    return {{"/", 0755, kRoot, kRoot}, {"/srv", 0755, kRoot, kRoot}, {"/srv/apps", mode, owner, group}};
}

TEST(AccountReach, EveryDirectoryOnTheWayMustLetTheAccountThrough) {
    const ServiceAccount existing{"vyrn", kService, {kServiceGroup, kStaff}};
    // With no user id and no groups it can match neither an owner nor a group, so the mode's last
    // octal digit decides.
    const ServiceAccount notYetMade{"vyrn", std::nullopt, {}};
    const ServiceAccount root{"root", kRoot, {kRoot}};
    struct Case {
        std::string name;
        std::vector<DirectoryMode> way;
        ServiceAccount account;
        bool reaches;
    };
    // One class of bits decides, with no fallback to a wider one. Under 0701 with group 50 the
    // existing account falls in the group, so the 0 shuts it out although the others' 1 would let
    // it in; 0077 owned by 990 fails the same way on the owner's 0.
    const std::vector<Case> cases = {
        {"open to all", wayThrough(0755, kRoot, kRoot), existing, true},
        {"others may only search", wayThrough(0711, kRoot, kRoot), notYetMade, true},
        {"a 0700 home of root's", wayThrough(0700, kRoot, kRoot), existing, false},
        {"an account still to be made is one of the others", wayThrough(0750, kRoot, kStaff), notYetMade, false},
        {"through its group", wayThrough(0710, kRoot, kStaff), existing, true},
        {"its group may not, the others may: the group's bits count", wayThrough(0701, kRoot, kStaff), existing, false},
        {"its own directory", wayThrough(0700, kService, kRoot), existing, true},
        {"its own, closed to its owner", wayThrough(0077, kService, kRoot), existing, false},
        {"root passes everywhere", wayThrough(0700, 1000, 1000), root, true},
        {"the way stops at what is there", {{"/", 0755, kRoot, kRoot}}, notYetMade, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!reasonAccountCannotReach(c.way, c.account).has_value(), c.reaches) << c.name;
    }
    // Pins the whole text, which names the account, the blocking directory and its mode in octal.
    EXPECT_EQ(reasonAccountCannotReach(wayThrough(0700, kRoot, kRoot), existing),
              "the service account vyrn cannot enter /srv/apps (mode 0700); choose a directory it can reach, such as "
              "/opt/vyrn");
}

}  // namespace
}  // namespace vyrn::service
