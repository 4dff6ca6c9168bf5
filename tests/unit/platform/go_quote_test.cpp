#include "platform/go_quote.hpp"

#include <gtest/gtest.h>

namespace vyrn::platform {
namespace {

TEST(GoQuote, QuotesLikeGo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"8080", R"("8080")"},
        {"C:\\Program Files\\Vyrn", R"("C:\\Program Files\\Vyrn")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"\t\n\r", R"("\t\n\r")"},
        {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", R"("bad\xff")"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(goQuote(text), expected) << text;
}

// U+009B (CSI) and U+0085 (NEL) are control characters in UTF-8: written raw, a logged value could
// drive a terminal or break a line.
TEST(GoQuote, EscapesC1ControlsLikeGo) {
    EXPECT_EQ(goQuote("\xc2\x9b"
                      "31m"),
              R"("\u009b31m")");
    EXPECT_EQ(goQuote("a\xc2\x85"
                      "b\xc2\x80\xc2\x9f"),
              R"("a\u0085b\u0080\u009f")");
    EXPECT_EQ(goQuote("\xc2\xc2\x9b\xc2\xc2"), R"("\xc2\u009b\xc2\xc2")");
    EXPECT_EQ(goQuote("\xc2\xa0\xc3\xa9"), "\"\xc2\xa0\xc3\xa9\"");  // from U+00A0 on, written as it is
}

}  // namespace
}  // namespace vyrn::platform
