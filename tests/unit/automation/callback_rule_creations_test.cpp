#include "automation/callback_rule_creations.hpp"

#include <gtest/gtest.h>

namespace vyrn::automation {
namespace {

TEST(CallbackRuleCreations, OnlyAReadThatNoCreationOverlappedMayCreate) {
    CallbackRuleCreations creations;

    // Two reads that both missed the rule: the first to ask creates, the second does not.
    auto a = creations.beforeRead();
    auto b = creations.beforeRead();
    {
        auto slot = creations.tryStart(a);
        ASSERT_TRUE(slot);
        // A read that began while the rule was being made may not show it yet.
        auto during = creations.beforeRead();
        EXPECT_FALSE(creations.tryStart(b));
        EXPECT_FALSE(creations.tryStart(during));
        EXPECT_FALSE(creations.tryStart(creations.beforeRead()));
    }
    EXPECT_FALSE(creations.tryStart(b)) << "read before the creation finished";

    // A read begun after the creation was answered sees the truth: if the rule is missing then
    // (deleted again, or the create failed), it may be made once more.
    auto later = creations.beforeRead();
    auto slot = creations.tryStart(later);
    EXPECT_TRUE(slot);
}

}  // namespace
}  // namespace vyrn::automation
