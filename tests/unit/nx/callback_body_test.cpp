#include "nx/callback_body.hpp"

#include <gtest/gtest.h>

namespace vyrn::nx {
namespace {

TEST(CallbackBody, DecodesOnlyAnObjectWithTextMembers) {
    struct Case {
        const char* body;
        const char* module;
        const char* nameAction;
    };
    const Case cases[] = {
        {"{\n   \"module\": \"eventRules\",\n   \"name_action\": \"Night\"\n}", "eventRules", "Night"},
        {R"({"name_action":"T1","module":"timers","extra":[1,2]})", "timers", "T1"},
        {R"({"Module":"eventRules","NAME_ACTION":"Night"})", "eventRules", "Night"},
        {R"({"module":"Timers","name_action":"T1"})", "Timers", "T1"},
        {R"({"module":"eventRules"})", "eventRules", ""},
        {R"({"module":"eventRules","name_action":null})", "eventRules", ""},
        {R"({"module":"eventRules","name_action":5})", "", ""},
        {R"(["eventRules","Night"])", "", ""},
        {R"("eventRules")", "", ""},
        {"module=eventRules&name_action=Night", "", ""},
        {R"({"module":"eventRules","name_action":"Night")", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        callbackJson callback = decodeCallback(c.body);
        EXPECT_EQ(callback.Module, c.module) << c.body;
        EXPECT_EQ(callback.NameAction, c.nameAction) << c.body;
    }
}

}  // namespace
}  // namespace vyrn::nx
