#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::platform {
namespace {

// Only A-Z and a-z change case: the bytes next to them in ASCII ('@', '[', '`', '{'), digits,
// punctuation, control bytes and the bytes of UTF-8 (here "Ä" and "é", and a lone 0xC4 as
// Latin-1 writes "Ä") stay as they are.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    struct Case {
        std::string in, lower, upper;
    };
    for (const auto& c : std::vector<Case>{
             {"Sec-Fetch-Site", "sec-fetch-site", "SEC-FETCH-SITE"},
             {"AZaz", "azaz", "AZAZ"},
             {"@[`{", "@[`{", "@[`{"},
             {"09 _-.~\t\x7f", "09 _-.~\t\x7f", "09 _-.~\t\x7f"},
             {"\xC3\x84rger \xC3\xA9t\xC3\xA9", "\xC3\x84rger \xC3\xA9t\xC3\xA9", "\xC3\x84RGER \xC3\xA9T\xC3\xA9"},
             {"\xC4", "\xC4", "\xC4"},
             {std::string("N\0l", 3), std::string("n\0l", 3), std::string("N\0L", 3)},
             {"", "", ""},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(asciiLowered(c.in), c.lower);
        EXPECT_EQ(asciiUppered(c.in), c.upper);
        for (std::size_t i = 0; i < c.in.size(); ++i) {
            EXPECT_EQ(asciiLower(c.in[i]), c.lower[i]) << i;
            EXPECT_EQ(asciiUpper(c.in[i]), c.upper[i]) << i;
        }
    }
}

TEST(AsciiCase, EqualsIgnoringCaseComparesFoldedBytes) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    for (const auto& c : std::vector<Case>{
             {"Cookie", "cOOKIE", true},
             {"services.exe", "SERVICES.EXE", true},
             {"", "", true},
             {"Host", "Hosts", false},
             {"@", "`", false},  // 0x40 and 0x60 differ by the letters' case bit, but are no letters
             {"[", "{", false},
             {"\xC3\x84", "\xC3\xA4", false},  // "Ä" and "ä": not ASCII, compared as they are
         }) {
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    static_assert(equalsIgnoreCase("Port", "PORT"));
}

}  // namespace
}  // namespace vyrn::platform
