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

}  // namespace
}  // namespace vyrn::platform
