// The log file on Windows while an administrator's viewer holds it open: one that shares the
// file's deletion lets the rotation rename it, one that does not (the C runtime's fopen, Notepad)
// makes it copy and empty the file instead; either way the records go on.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log_file.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A viewer's handle on the file, reading from where it stands.
class Viewer {
public:
    Viewer(const fs::path& path, DWORD share)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~Viewer() {
        if (open()) ::CloseHandle(handle_);
    }
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    std::string readAll() {
        std::string out;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
        return out;
    }

private:
    HANDLE handle_;
};

struct Case {
    const char* name;
    DWORD share;
    const char* viewerReads;  // what the viewer's handle reads after the rotation
};

TEST(WindowsLogFile, RotatesWhileAViewerHoldsTheFile) {
    const Case cases[] = {
        // The file it holds is renamed: it reads the old records.
        {"a viewer sharing deletion", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "record 0\nrecord 1\n"},
        // The file it holds is emptied and written anew.
        {"a viewer sharing reading and writing only", FILE_SHARE_READ | FILE_SHARE_WRITE, "record 2\nrecord 3\n"},
    };
    for (const auto& c : cases) {
        testing::TempDir temp;
        const fs::path path = temp.path() / "log" / "vyrn.log";
        std::vector<std::string> reports;
        RotatingLogFile file(platformLogFileSystem(), LogFileOptions{path, 20, 5},
                             [&](std::string_view message) { reports.emplace_back(message); });
        file.write("record 0\n");
        file.write("record 1\n");
        Viewer viewer(path, c.share);
        ASSERT_TRUE(viewer.open()) << c.name << ": the file is shared for reading";

        file.write("record 2\n");
        file.write("record 3\n");

        EXPECT_TRUE(reports.empty()) << c.name << ": " << reports.front();
        EXPECT_EQ(contentOf(rotatedLogName(path, 1)), "record 0\nrecord 1\n") << c.name;
        EXPECT_EQ(contentOf(path), "record 2\nrecord 3\n") << c.name;
        EXPECT_EQ(viewer.readAll(), c.viewerReads) << c.name;
    }
}

}  // namespace
}  // namespace vyrn::platform
