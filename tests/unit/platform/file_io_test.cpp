#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace vyrn::platform {
namespace {

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writers racing for one name: exactly one wins, the file holds its whole content, and no
// temporary file is left beside it.
TEST(CreateNewFile, OneOfManyRacingWritersWinsWithItsWholeContent) {
    testing::TempDir dir;
    const auto path = dir.path() / "seed";
    constexpr int kWriters = 8;
    std::atomic<int> winners{0};
    std::vector<int> won(kWriters, 0);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            auto created = createNewFile(path, "content of writer " + std::to_string(i) + "\n", 0600);
            ASSERT_TRUE(created.ok()) << created.error().text();
            if (*created) {
                ++winners;
                won[i] = 1;
            }
        });
    }
    for (auto& w : writers) w.join();
    ASSERT_EQ(winners.load(), 1);
    int winner = static_cast<int>(std::find(won.begin(), won.end(), 1) - won.begin());
    EXPECT_EQ(contentOf(path), "content of writer " + std::to_string(winner) + "\n");

    auto again = createNewFile(path, "other", 0600);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again);
    EXPECT_EQ(contentOf(path), "content of writer " + std::to_string(winner) + "\n");

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"seed"}));

    EXPECT_FALSE(createNewFile(dir.path() / "missing" / "seed", "x", 0600).ok());
}

// A copy into a new file writes only a name nothing holds yet: an existing file, a symbolic link
// (followed, it would write wherever it points) or a directory of that name refuses it and stays
// as it was.
TEST(CopyToNewFile, WritesOnlyANameThatNothingHolds) {
    testing::TempDir dir;
    const auto source = dir.path() / "source";
    const std::string content(200000, 'c');
    std::ofstream(source, std::ios::binary) << content;
    const auto target = dir.path() / "target";
    std::ofstream(target, std::ios::binary) << "the link's target";

    ASSERT_TRUE(copyToNewFile(source, dir.path() / "copy").ok());
    EXPECT_EQ(contentOf(dir.path() / "copy"), content);

    enum class Holder { File, LinkToFile, DanglingLink, Directory };
    struct Case {
        const char* name;
        Holder holder;
    };
    const Case cases[] = {
        {"file", Holder::File},
        {"link to a file", Holder::LinkToFile},
        {"dangling link", Holder::DanglingLink},
        {"directory", Holder::Directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto taken = dir.path() / (std::string("taken ") + c.name);
        std::error_code linkError;
        switch (c.holder) {
            case Holder::File: std::ofstream(taken) << "was here"; break;
            case Holder::LinkToFile: std::filesystem::create_symlink(target, taken, linkError); break;
            case Holder::DanglingLink: std::filesystem::create_symlink(dir.path() / "nowhere", taken, linkError); break;
            case Holder::Directory: std::filesystem::create_directory(taken); break;
        }
        // Windows lets only some accounts make symbolic links.
        if (linkError) continue;
        auto copied = copyToNewFile(source, taken);
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error().text().rfind("create " + taken.string() + ": ", 0), 0u) << copied.error().text();
        auto opened = createExclusively(taken);
        EXPECT_FALSE(opened.error.ok());
        EXPECT_FALSE(opened.fd.valid());
        EXPECT_EQ(opened.errorNumber, EEXIST);
        if (c.holder == Holder::File) {
            EXPECT_EQ(contentOf(taken), "was here");
        }
    }
    EXPECT_EQ(contentOf(target), "the link's target");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));

    // A source that cannot be read leaves no file behind.
    EXPECT_FALSE(copyToNewFile(dir.path() / "missing", dir.path() / "never").ok());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never"));
}

}  // namespace
}  // namespace vyrn::platform
