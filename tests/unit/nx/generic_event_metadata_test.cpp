#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nx/generic_events.hpp"
#include "nx/json_codec.hpp"

namespace vyrn::nx {
namespace {

TEST(GenericEventMetadata, Encode) {
    struct Case {
        nxGenericEventMetadata event;
        std::string want;
    };
    const std::vector<Case> cases = {
        {{"timer", "start", "_vyrn_generic_event_X"},
         R"({"caption":"timer","description":"start","source":"_vyrn_generic_event_X"})"},
        {{}, "{}"},
        {{"", "only", ""}, R"({"description":"only"})"},
        {{"a\"b", "<x>&", "line\nbreak"},
         R"({"caption":"a\"b","description":"\u003cx\u003e\u0026","source":"line\nbreak"})"},
        // Bytes that are not UTF-8 are written as the escaped replacement character, as Go does.
        {{"caf\xC3\xA9", "bad\xFF", ""}, "{\"caption\":\"caf\xC3\xA9\",\"description\":\"bad\\ufffd\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeJson(c.event), c.want) << c.want;
}

TEST(GenericEventMetadata, DecodeAccepts) {
    struct Case {
        std::string text;
        nxGenericEventMetadata want;
    };
    const std::vector<Case> cases = {
        {R"({"caption":"timer","description":"start","source":"s"})", {"timer", "start", "s"}},
        {R"({"Caption":"c","SOURCE":"s","extra":[1,{"x":2}]})", {"c", "", "s"}},
        {R"({"caption":"exact","Caption":"folded"})", {"folded", "", ""}},
        {R"({"caption":"first","caption":"second"})", {"second", "", ""}},
        {R"({"caption":null,"description":"d"})", {"", "d", ""}},
        {"null", {}},
        {" {} ", {}},
        {"{\"caption\":\"bad\xFF\"}", {"bad\xEF\xBF\xBD", "", ""}},
    };
    for (const auto& c : cases) {
        auto got = decodeJsonText<nxGenericEventMetadata>(c.text);
        ASSERT_TRUE(got) << c.text << ": " << got.error().text();
        EXPECT_EQ(*got, c.want) << c.text;
    }
}

TEST(GenericEventMetadata, DecodeRefuses) {
    for (std::string text : {"", "   ", "{", "[]", "\"text\"", R"({"caption":3})", R"({"source":true})",
                             R"({"description":{}})", R"({"caption":"a"} trailing)"}) {
        EXPECT_FALSE(decodeJsonText<nxGenericEventMetadata>(text)) << text;
    }
    auto typeError = decodeJsonText<nxGenericEventMetadata>(R"({"caption":3.5})");
    ASSERT_FALSE(typeError);
    EXPECT_NE(typeError.error().text().find("caption"), std::string::npos) << typeError.error().text();
}

TEST(GenericEventMetadata, RoundTrip) {
    for (const nxGenericEventMetadata& event : std::vector<nxGenericEventMetadata>{
             {"eventRules", "Night", "_vyrn_event_trigger_Night"}, {"q\"uote", "back\\slash", "tab\t<&>"}, {}}) {
        auto back = decodeJsonText<nxGenericEventMetadata>(encodeJson(event));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, event);
    }
}

}  // namespace
}  // namespace vyrn::nx
