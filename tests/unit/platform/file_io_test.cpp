#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

}  // namespace
}  // namespace vyrn::platform
