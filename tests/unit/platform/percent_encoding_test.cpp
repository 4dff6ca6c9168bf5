/*
 * Runs the same inputs through percentEncode and queryEscape, whose results differ in one point: a
 * space becomes %20 in the first and '+' in the second.
 */
#include "platform/percent_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyrn::platform {
namespace {

TEST(PercentEncoding, EncodesEverythingButUnreservedBytes) {
    struct Case {
        std::string in, path, query;
    };
    // A literal '+' becomes %2B in both forms, so it cannot be mistaken for an encoded space.
    // Bytes are encoded one by one, so the two bytes of é give %C3%A9.
    for (const auto& c : std::vector<Case>{
             {"plain-Text_1.2~", "plain-Text_1.2~", "plain-Text_1.2~"},
             {"pass word", "pass%20word", "pass+word"},
             {"me@host", "me%40host", "me%40host"},
             {"a+b&c=d/e:f?", "a%2Bb%26c%3Dd%2Fe%3Af%3F", "a%2Bb%26c%3Dd%2Fe%3Af%3F"},
             {"../current", "..%2Fcurrent", "..%2Fcurrent"},
             {"%\"'\n", "%25%22%27%0A", "%25%22%27%0A"},
             {"\xC3\xA9", "%C3%A9", "%C3%A9"},
             {"", "", ""},
         }) {
        EXPECT_EQ(percentEncode(c.in), c.path) << c.in;
        EXPECT_EQ(queryEscape(c.in), c.query) << c.in;
    }
}

}  // namespace
}  // namespace vyrn::platform
