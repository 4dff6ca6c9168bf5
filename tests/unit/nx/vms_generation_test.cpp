// What each VMS version speaks, from the one table the client reads.
#include "nx/vms_generation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vyrn::nx {
namespace {

TEST(VmsGeneration, EachVersionGetsItsRuleFormsAndPaths) {
    constexpr auto L = RuleForm::Legacy;
    constexpr auto M = RuleForm::Modern;
    struct Case {
        std::string version;
        RuleForm rules;
        RuleForm softTriggers;
        bool postsGeneric;  // a modern soft trigger's action posts to rest/v4/events/generic
        const char* rest;
        bool adminsByGroups;
    };
    const Case cases[] = {
        {"", L, L, false, "rest/v2", false},  // unknown: the oldest forms
        {"5.1.5", L, L, false, "rest/v2", false},
        {"5.1.5.37512", L, L, false, "rest/v2", false},
        {"6", L, L, false, "rest/v2", false},
        {"6.x", L, L, false, "rest/v2", true},  // a piece that is no number counts as 0
        {"6.0.3", L, L, false, "rest/v2", true},
        {"6.0.5", L, L, false, "rest/v2", true},
        {"6.1", M, L, false, "rest/v2", true},
        {"6.1.1", M, L, false, "rest/v2", true},
        {"6.1.1.41000", M, L, false, "rest/v2", true},
        {"6.1.2", M, M, false, "rest/v2", true},
        {"6.1.2.42957", M, M, false, "rest/v2", true},  // a build of 6.1.2 is not above 6.1.2
        {"6.1.3", M, M, true, "rest/v2", true},
        {"6.1.9", M, M, true, "rest/v2", true},
        {"6.2.0", M, M, true, "rest/v4", true},
        {"6.2.0.42000", M, M, true, "rest/v4", true},
        {"6.10", M, M, true, "rest/v4", true},
        {"7", M, M, true, "rest/v4", true},
    };
    for (const auto& c : cases) {
        const VmsGeneration g = vmsGenerationOf(c.version);
        EXPECT_EQ(g.rules, c.rules) << c.version;
        EXPECT_EQ(g.softTriggers, c.softTriggers) << c.version;
        EXPECT_EQ(g.softTriggersPostGenericEvents, c.postsGeneric) << c.version;
        EXPECT_EQ(g.restPath, c.rest) << c.version;
        EXPECT_EQ(g.adminsByGroups, c.adminsByGroups) << c.version;
    }
}

}  // namespace
}  // namespace vyrn::nx
