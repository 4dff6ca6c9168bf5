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
        // Comparing the UTF-8 text catches a conversion through a narrower code page, which would
        // lose the umlauts or the Japanese letters.
        EXPECT_EQ(pathUtf8(pathFromUtf8(text)), text);
    }
    EXPECT_EQ(pathUtf8(pathFromUtf8("/srv/Überwachung/vyrn").parent_path().filename()), "Überwachung");
}

TEST(Paths, TheNarrowFormOpensAFileInAFolderWithLettersBeyondAscii) {
    testing::TempDir temp;
    const fs::path dir = temp.path() / pathFromUtf8("Zonen Überwachung");
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the file is opened again below.
    std::ofstream(dir / "version", std::ios::binary) << "2024a";

    // Opens by the narrow form instead of the fs::path, as a library taking a plain file name
    // would.
    std::ifstream in(narrowPathForCRuntime(dir / "version"), std::ios::binary);
    ASSERT_TRUE(in.is_open()) << pathUtf8(dir);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2024a");
}

}  // namespace
}  // namespace vyrn::platform
