#include "nx/version_gates.hpp"

#include <gtest/gtest.h>

namespace vyrn::nx {
namespace {

TEST(VersionGates, ChooseTheApiFormsByVersion) {
    struct Case {
        std::string version;
        bool legacyRules;        // ec2/... rule API
        bool v4Endpoints;        // rest/v4 login, users, devices, servers
        bool legacySoftTrigger;  // soft triggers created in the legacy form
        bool genericV4;          // a modern soft trigger posts to rest/v4/events/generic
    };
    const Case cases[] = {
        {"6.1", false, false, true, false},
        {"6.0.5", true, false, true, false},
        {"5.1.5", true, false, true, false},
        {"5.1.5.37512", true, false, true, false},
        {"7", false, true, false, true},
        {"6", true, false, true, false},
        {"6.1.1", false, false, true, false},
        {"6.1.2", false, false, false, false},
        {"6.1.2.42957", false, false, false, false},  // a build of 6.1.2 is not above 6.1.2
        {"6.1.1.41000", false, false, true, false},
        {"6.1.3", false, false, false, true},
        {"6.1.9", false, false, false, true},
        {"6.2.0", false, true, false, true},
        {"6.2.0.42000", false, true, false, true},
        {"6.10", false, true, false, true},
        {"6.x", true, false, true, false},
        {"", true, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(legacyRuleApiFor(c.version), c.legacyRules) << c.version;
        EXPECT_EQ(versionAtLeast(c.version, "6.2"), c.v4Endpoints) << c.version;
        EXPECT_EQ(legacySoftTriggerCreateFor(c.version), c.legacySoftTrigger) << c.version;
        EXPECT_EQ(versionStrictlyGreaterThan(c.version, "6.1.2"), c.genericV4) << c.version;
    }
}

TEST(VersionGates, ComparesPiecesNumerically) {
    struct Case {
        std::string a, b;
        int result;
    };
    const Case cases[] = {{"6.10", "6.2", 1},      {"6.1.2", "6.1.2", 0}, {"6.1", "6.1.0", 0},
                          {"6.1.1", "6.1.2", -1},  {"6.x", "6.0", 0},     {"a.b", "0", 0},
                          {"6.1.2.1", "6.1.2", 1}, {"", "0", 0},          {"5.9.99", "6", -1}};
    for (const auto& c : cases) EXPECT_EQ(compareNxVersionParts(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace vyrn::nx
