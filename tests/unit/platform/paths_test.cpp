// Paths named by UTF-8 text, and the narrow form libraries open files by.
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_dir.hpp"

namespace vyrn::platform {
namespace {

namespace fs = std::filesystem;

TEST(Paths, Utf8TextRoundTripsThroughAPath) {
    for (const char* text : {"C:/Program Files/Vyrn", "C:/Überwachung/Kameraräume/vyrn", "/srv/監視/vyrn"}) {
        EXPECT_EQ(pathUtf8(pathFromUtf8(text)), text);
    }
    // Splitting a path must also leave the letters of a single folder name intact.
    EXPECT_EQ(pathUtf8(pathFromUtf8("/srv/Überwachung/vyrn").parent_path().filename()), "Überwachung");
}

TEST(Paths, TheNarrowFormOpensAFileInAFolderWithLettersBeyondAscii) {
    testing::TempDir temp;
    const fs::path dir = temp.path() / pathFromUtf8("Zonen Überwachung");
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before it is read back.
    std::ofstream(dir / "version", std::ios::binary) << "2024a";

    std::ifstream in(narrowPathForCRuntime(dir / "version"), std::ios::binary);
    ASSERT_TRUE(in.is_open()) << pathUtf8(dir);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2024a");
}

// Names that Windows treats specially are refused on POSIX systems too, so the answer does not
// depend on where the code runs. Device names count only as a whole: CON and COM1 are refused,
// CONSOLE and COM10 pass.
TEST(Paths, APlainFileNameIsOneNameInADirectoryOnEveryPlatform) {
    for (const char* name :
         {"nxrules_backup_2026-04-29_14-05-09.db", "pre_restore_backup_2026-04-29_14-05-09_2.db", "x", ".hidden.db",
          "a b.db", "Überwachung.db", "CONSOLE.db", "COM10", "LPT10.db", "nul-data.db"}) {
        EXPECT_TRUE(isPlainFileName(name)) << name;
    }
    // Refused are separators, drive and stream colons, a trailing dot or space, wildcards, control
    // characters, and device names in any case, even with an extension.
    for (const char* name :
         {"",        ".",       "..",          "../x.db",     "a/b.db",   "a\\b.db",       "/x.db", "\\\\server\\x.db",
          "D:x.db",  "C:",      "x.db:stream", "x.db::$DATA", "x.db.",    "x.db ",         "a<b",   "a>b",
          "a\"b",    "a|b",     "a?b",         "a*b",         "a\tb",     "a\x7f",         "CON",   "con.db",
          "Nul.txt", "AUX .db", "COM1",        "COM0",        "lpt9.log", "COM\u00b2.txt", "CONIN$"}) {
        EXPECT_FALSE(isPlainFileName(name)) << name;
    }
    // The length is given because a plain literal would end at the zero byte and be tested as "a",
    // which is a valid name.
    EXPECT_FALSE(isPlainFileName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace vyrn::platform
