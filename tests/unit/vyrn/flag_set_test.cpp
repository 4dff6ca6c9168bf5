/*
 * Checks a FlagSet built from five sample options: how it lists them, how it parses arguments and
 * which spellings of a boolean it accepts. Parsing stores values, given marks and leftover
 * arguments in the set itself, and returns an error only when it stops early. The tests therefore
 * build a new set for each parse and read the results back from it.
 */
#include "vyrn/flag_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vyrn {
namespace {

// A set with one of each kind of option the listing treats differently.
FlagSet sampleFlags() {
    // The options are added out of alphabetical order, so the listing test shows that sorting
    // takes place.
    FlagSet flags("prog");
    flags.addBool("verbose", false, "talk more\nand more");
    // The backslash and the quotes are there to exercise escaping in the listing.
    flags.addString("path", "C:\\dir \"x\"", "where it goes");
    flags.addBool("b", false, "flip b");
    flags.addString("name", "", "the name");
    flags.addBool("on", true, "switched on");
    return flags;
}

// A false or empty default is left out, so -b and -name show none. A string default is quoted and
// escaped while a boolean one is printed bare. A line break inside a help text gets the same
// indent as its first line.
const std::string sampleListing =
    "  -b\tflip b\n"
    "  -name string\n    \tthe name\n"
    "  -on\n    \tswitched on (default true)\n"
    "  -path string\n    \twhere it goes (default \"C:\\\\dir \\\"x\\\"\")\n"
    "  -verbose\n    \ttalk more\n    \tand more\n";

TEST(FlagSet, ListsOptionsSortedWithNonZeroDefaults) {
    auto flags = sampleFlags();
    EXPECT_EQ(flags.defaults(), sampleListing);
    EXPECT_EQ(flags.usage(), "Usage of prog:\n" + sampleListing);
}

// One argument list and its outcome. Rows with an error compare just the message, exit status and
// output; the fields after exitStatus matter only when the parse succeeds.
struct ParseCase {
    std::vector<std::string> args;
    std::string error;  // empty: the parse succeeds
    int exitStatus;
    bool b;
    bool verbose;
    std::string name;
    std::vector<std::string> remaining;
    std::vector<std::string> set;  // the options that count as given
};

TEST(FlagSet, ParsesLikeGo) {
    // An option counts as given even when it is set to its default, as in -b=false, and a repeated
    // one keeps its last value. A value is split at the first equals sign, so --name=a=b stores
    // a=b. Parsing ends at the first plain argument: file and a lone dash stay among the remaining
    // ones, while a double dash is dropped. Neither -help nor -h is registered in the sample set,
    // yet both ask for help with status 0.
    const std::vector<ParseCase> cases = {
        {{}, "", 0, false, false, "", {}, {}},
        {{"-b"}, "", 0, true, false, "", {}, {"b"}},
        {{"--b"}, "", 0, true, false, "", {}, {"b"}},
        {{"-b=false"}, "", 0, false, false, "", {}, {"b"}},
        {{"--b=T", "-verbose=1"}, "", 0, true, true, "", {}, {"b", "verbose"}},
        {{"-b", "-b=F"}, "", 0, false, false, "", {}, {"b"}},
        {{"-b=yes"}, "invalid boolean value \"yes\" for -b: parse error", 2, false, false, "", {}, {}},
        {{"-b="}, "invalid boolean value \"\" for -b: parse error", 2, false, false, "", {}, {}},
        {{"-name", "-b"}, "", 0, false, false, "-b", {}, {"name"}},
        {{"--name=a=b"}, "", 0, false, false, "a=b", {}, {"name"}},
        {{"-name="}, "", 0, false, false, "", {}, {"name"}},
        {{"-b", "-name"}, "flag needs an argument: -name", 2, true, false, "", {}, {}},
        {{"-x"}, "flag provided but not defined: -x", 2, false, false, "", {}, {}},
        {{"--x=1"}, "flag provided but not defined: -x", 2, false, false, "", {}, {}},
        {{"---b"}, "bad flag syntax: ---b", 2, false, false, "", {}, {}},
        {{"-=b"}, "bad flag syntax: -=b", 2, false, false, "", {}, {}},
        {{"--=b"}, "bad flag syntax: --=b", 2, false, false, "", {}, {}},
        {{"-b", "file", "-verbose"}, "", 0, true, false, "", {"file", "-verbose"}, {"b"}},
        {{"-", "-b"}, "", 0, false, false, "", {"-", "-b"}, {}},
        {{"-verbose", "--", "-b"}, "", 0, false, true, "", {"-b"}, {"verbose"}},
        {{"-help"}, "flag: help requested", 0, false, false, "", {}, {}},
        {{"--h"}, "flag: help requested", 0, false, false, "", {}, {}},
    };
    for (const auto& c : cases) {
        std::string label = "args:";
        for (const auto& a : c.args) label += " [" + a + "]";
        SCOPED_TRACE(label);
        // Each row needs its own set, or values and given marks from the row before would leak in.
        auto flags = sampleFlags();
        auto error = flags.parse(c.args);
        if (!c.error.empty()) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->message, c.error);
            EXPECT_EQ(error->exitStatus, c.exitStatus);
            // A help request prints only the usage; a refusal prints its message first.
            std::string expected = c.exitStatus == 0 ? "" : c.error + "\n";
            EXPECT_EQ(error->output, expected + "Usage of prog:\n" + sampleListing);
            continue;
        }
        ASSERT_FALSE(error.has_value()) << error->output;
        EXPECT_EQ(flags.getBool("b"), c.b);
        EXPECT_EQ(flags.getBool("verbose"), c.verbose);
        EXPECT_EQ(flags.getString("name"), c.name);
        // No row sets path or on, so both must still hold their defaults after a parse.
        EXPECT_EQ(flags.getString("path"), "C:\\dir \"x\"");
        EXPECT_TRUE(flags.getBool("on"));
        EXPECT_EQ(flags.remaining(), c.remaining);
        for (const char* option : {"b", "verbose", "name", "path", "on"}) {
            // Options missing from the row's list must report as not given, so a stray mark fails
            // as well.
            bool expectSet = std::find(c.set.begin(), c.set.end(), option) != c.set.end();
            EXPECT_EQ(flags.isSet(option), expectSet) << option;
        }
    }
}

TEST(FlagSet, ParsesGoBoolWords) {
    // Case matters: true, True and TRUE are accepted but tRUE is not, and surrounding space is not
    // trimmed. An empty optional means the word was refused, which differs from a valid false.
    const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
        {"1", true},
        {"t", true},
        {"T", true},
        {"TRUE", true},
        {"true", true},
        {"True", true},
        {"0", false},
        {"f", false},
        {"F", false},
        {"FALSE", false},
        {"false", false},
        {"False", false},
        {"", std::nullopt},
        {"yes", std::nullopt},
        {"tRUE", std::nullopt},
        {"2", std::nullopt},
        {" true", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(detail::parseGoBool(text), expected) << "[" << text << "]";
}

}  // namespace
}  // namespace vyrn
