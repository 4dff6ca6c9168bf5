// The log file's rotation, on an in-memory file system whose failures the tests choose, then on
// the platform's own files.
#include "platform/log_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace vyrn::platform {
namespace {

namespace fs = std::filesystem;

// Files by name, and the failures to give.
struct MemoryDisk {
    // Keyed by the bare file name, so the directories of a path play no part: "var/log/vyrn.log"
    // is found under "vyrn.log".
    std::map<std::string, std::string> files;
    // The refusals are looked up at each call, so a test can turn one on or off between two writes
    // to the same log file.
    bool refuseOpen = false;
    bool refuseWrite = false;
    std::set<std::string> unrenamable;  // names that a reader holds without sharing deletion
    bool refuseCopy = false;
    // Counts the opens that succeeded. A test compares it before and after a write to tell whether
    // that write touched the file anew.
    int opens = 0;

    static std::string key(const fs::path& path) { return path.filename().string(); }
};

// Holds the name and not the content, so bytes go to whatever stands under that name at the time
// of the append. A real handle follows its file through a rename; this one would start a new entry
// under the old name.
class MemoryFile final : public AppendFile {
public:
    // operator[] adds an empty entry for an unknown name, as opening for append creates a missing
    // file.
    MemoryFile(MemoryDisk& disk, std::string name) : disk_(disk), name_(std::move(name)) {
        size_ = disk_.files[name_].size();
    }
    // The refusal comes before anything is added, so a failed append leaves the file as it was and
    // a later one continues cleanly after the last whole record.
    Status append(std::string_view bytes) override {
        if (disk_.refuseWrite) return Error("write " + name_ + ": No space left on device");
        disk_.files[name_] += bytes;
        return {};
    }
    // Stays at the size found on opening and does not grow with append, so the user of the file
    // has to count the bytes it adds.
    std::uint64_t sizeAtOpen() const override { return size_; }

private:
    MemoryDisk& disk_;
    std::string name_;
    std::uint64_t size_;
};

class MemoryFileSystem final : public LogFileSystem {
public:
    explicit MemoryFileSystem(MemoryDisk& disk) : disk_(disk) {}

    // Refused before a MemoryFile is built, since building one would already create the entry; a
    // test that refuses opening can then expect no files at all.
    Result<std::unique_ptr<AppendFile>> openForAppend(const fs::path& path) override {
        if (disk_.refuseOpen) return Error("open " + MemoryDisk::key(path) + ": Permission denied");
        ++disk_.opens;
        return std::unique_ptr<AppendFile>(std::make_unique<MemoryFile>(disk_, MemoryDisk::key(path)));
    }
    bool exists(const fs::path& path) override { return disk_.files.contains(MemoryDisk::key(path)); }
    // Either name being held is enough to refuse, but the error names the source alone. An
    // existing target is replaced. A missing source would leave an empty target, which the tests'
    // exact maps of files would show.
    Status rename(const fs::path& from, const fs::path& to) override {
        auto source = MemoryDisk::key(from);
        auto target = MemoryDisk::key(to);
        if (disk_.unrenamable.contains(source) || disk_.unrenamable.contains(target)) {
            return Error("rename " + source + ": The process cannot access the file");
        }
        disk_.files[target] = disk_.files[source];
        disk_.files.erase(source);
        return {};
    }
    // Replaces the target and leaves the source as it is, so a rotation that copies still has to
    // empty the live file afterwards.
    Status copy(const fs::path& from, const fs::path& to) override {
        if (disk_.refuseCopy) return Error("copy " + MemoryDisk::key(from) + ": Access is denied.");
        disk_.files[MemoryDisk::key(to)] = disk_.files[MemoryDisk::key(from)];
        return {};
    }
    // Empties the content but keeps the entry: the file still exists, with size zero.
    Status truncate(const fs::path& path) override {
        disk_.files[MemoryDisk::key(path)].clear();
        return {};
    }

private:
    MemoryDisk& disk_;
};

// The member order matters: the file system inside file refers to disk and the callback appends to
// reports, so both must be built before file and destroyed after it. The callback also holds this,
// so a Rotation has to stay where it was built.
struct Rotation {
    MemoryDisk disk;
    std::vector<std::string> reports;
    RotatingLogFile file;

    explicit Rotation(std::uint64_t maxBytes, int kept = kKeptLogFiles)
        : file(std::make_unique<MemoryFileSystem>(disk), LogFileOptions{"var/log/vyrn.log", maxBytes, kept},
               [this](std::string_view message) { reports.emplace_back(message); }) {}

    // The files by name, each with its content.
    std::map<std::string, std::string> files() const { return disk.files; }
};

TEST(LogFileNames, OldFilesAreNumberedBeforeTheExtension) {
    EXPECT_EQ(rotatedLogName("var/log/vyrn.log", 0), fs::path("var/log/vyrn.log"));
    EXPECT_EQ(rotatedLogName("var/log/vyrn.log", 1), fs::path("var/log/vyrn.1.log"));
    EXPECT_EQ(rotatedLogName("var/log/vyrn.log", 5), fs::path("var/log/vyrn.5.log"));
}

// Due means that the file holds something and that file plus line is greater than the bound: 90 +
// 10 = 100 still fits in 100, 91 + 10 = 101 does not. An empty file is never due, or an oversized
// record would rotate without end.
TEST(LogFileRotation, IsDueWhenARecordWouldPassTheBound) {
    struct Case {
        std::uint64_t file, line, bound;
        bool due;
    };
    const Case cases[] = {
        {0, 10, 100, false},   // an empty file
        {90, 10, 100, false},  // exactly at the bound
        {91, 10, 100, true},
        {0, 500, 100, false},  // a record larger than the bound goes whole into an empty file
        {1, 500, 100, true},
        {kDefaultLogFileBytes - 80, 80, kDefaultLogFileBytes, false},
        {kDefaultLogFileBytes - 80, 81, kDefaultLogFileBytes, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rotationDue(c.file, c.line, c.bound), c.due) << c.file << "+" << c.line << " of " << c.bound;
    }
    EXPECT_EQ(kDefaultLogFileBytes, 10u * 1024 * 1024);
    EXPECT_EQ(kKeptLogFiles, 5);
}

TEST(LogFileRotation, RenamesUpToFiveOldFilesAndDropsTheOldest) {
    // Ten bytes a record, two records a file.
    Rotation r(20);
    // A record with a one-digit number takes 9 bytes, so two make 18 and a third would make 27,
    // past 20. Rotations come before records 2, 4 and 6, which leaves three old files.
    for (int i = 0; i < 7; ++i) r.file.write("record " + std::to_string(i) + "\n");

    EXPECT_EQ(r.files(), (std::map<std::string, std::string>{
                             {"vyrn.log", "record 6\n"},
                             {"vyrn.1.log", "record 4\nrecord 5\n"},
                             {"vyrn.2.log", "record 2\nrecord 3\n"},
                             {"vyrn.3.log", "record 0\nrecord 1\n"},
                         }));

    // Three more rotations, before records 8, 10 and 12, make six in all. With five old files
    // kept, the file holding records 0 and 1 is the one dropped.
    for (int i = 7; i < 14; ++i) r.file.write("record " + std::to_string(i) + "\n");
    EXPECT_EQ(r.files(), (std::map<std::string, std::string>{
                             {"vyrn.log", "record 12\nrecord 13\n"},
                             {"vyrn.1.log", "record 10\nrecord 11\n"},
                             {"vyrn.2.log", "record 8\nrecord 9\n"},
                             {"vyrn.3.log", "record 6\nrecord 7\n"},
                             {"vyrn.4.log", "record 4\nrecord 5\n"},
                             {"vyrn.5.log", "record 2\nrecord 3\n"},
                         }));
    EXPECT_TRUE(r.reports.empty());
}

TEST(LogFileRotation, AnExistingFileCountsWithItsSize) {
    Rotation r(30);
    // These 26 bytes plus the 9 of the record make 35, past the bound of 30, so the first write
    // already rotates. If the count began at zero, the record would be appended here instead.
    r.disk.files["vyrn.log"] = std::string(25, 'x') + "\n";

    r.file.write("record 1\n");

    EXPECT_EQ(r.files(), (std::map<std::string, std::string>{{"vyrn.log", "record 1\n"},
                                                             {"vyrn.1.log", std::string(25, 'x') + "\n"}}));
}

TEST(LogFileRotation, AFileThatCannotBeOpenedIsReportedOnceAndTriedAgain) {
    Rotation r(100);
    r.disk.refuseOpen = true;

    // Both records are lost, not queued, and the second failure of the run stays silent. The
    // report joins the full path with the error of the file system.
    r.file.write("lost 1\n");
    r.file.write("lost 2\n");
    EXPECT_EQ(r.reports,
              (std::vector<std::string>{"failed to open log file var/log/vyrn.log: open vyrn.log: Permission denied"}));
    EXPECT_TRUE(r.files().empty());

    r.disk.refuseOpen = false;
    // A write that succeeds ends the run of failures, so the refusal that follows is reported
    // again.
    r.file.write("kept\n");
    EXPECT_EQ(r.files().at("vyrn.log"), "kept\n");

    // A new failure is a new report.
    r.disk.refuseWrite = true;
    r.file.write("lost 3\n");
    r.file.write("lost 4\n");
    r.disk.refuseWrite = false;
    r.file.write("kept again\n");
    EXPECT_EQ(r.files().at("vyrn.log"), "kept\nkept again\n");
    ASSERT_EQ(r.reports.size(), 2u);
    EXPECT_EQ(r.reports[1], "failed to write log file var/log/vyrn.log: write vyrn.log: No space left on device");
}

// Only the live name is held, so vyrn.1.log can still be renamed to vyrn.2.log before the live
// file is copied over it. The result is the same as with renaming, and a fallback that works is
// not reported.
TEST(LogFileRotation, ALiveFileThatCannotBeRenamedIsCopiedAndEmptied) {
    Rotation r(20);
    r.disk.unrenamable = {"vyrn.log"};
    for (int i = 0; i < 5; ++i) r.file.write("record " + std::to_string(i) + "\n");

    EXPECT_EQ(r.files(), (std::map<std::string, std::string>{
                             {"vyrn.log", "record 4\n"},
                             {"vyrn.1.log", "record 2\nrecord 3\n"},
                             {"vyrn.2.log", "record 0\nrecord 1\n"},
                         }));
    EXPECT_TRUE(r.reports.empty());
}

TEST(LogFileRotation, ARotationThatFailsIsReportedOnceAndTriedAgainAfterAnotherBound) {
    Rotation r(20);
    r.disk.unrenamable = {"vyrn.log"};
    r.disk.refuseCopy = true;
    // Record 2 would bring the file from 18 to 27 bytes, so a rotation is tried, and both the
    // rename and the copy are refused. Records 2 and 3 are appended all the same, up to 36 bytes,
    // with no second report.
    for (int i = 0; i < 4; ++i) r.file.write("record " + std::to_string(i) + "\n");

    // The file grows past its bound rather than losing records; the next try is at twice the bound.
    EXPECT_EQ(r.files().at("vyrn.log"), "record 0\nrecord 1\nrecord 2\nrecord 3\n");
    ASSERT_EQ(r.reports.size(), 1u);
    // The message carries both errors, the rename's first and then that of the copy tried in its
    // place.
    EXPECT_EQ(r.reports[0],
              "failed to rotate log file var/log/vyrn.log: rename vyrn.log: The process cannot access the file: copy "
              "vyrn.log: Access is denied.");
    const int opensBefore = r.disk.opens;
    // The file stands at 36 bytes before this record and at 45 after it, so only the record after
    // this one finds it beyond 40.
    r.file.write("record 4\n");
    EXPECT_EQ(r.disk.opens, opensBefore) << "no rotation tried below twice the bound";

    // With the rename allowed again, record 5 rotates the whole overgrown file, all five records
    // of it, into vyrn.1.log. A success adds no report.
    r.disk.unrenamable.clear();
    r.file.write("record 5\n");
    EXPECT_EQ(r.files().at("vyrn.log"), "record 5\n");
    EXPECT_EQ(r.files().at("vyrn.1.log"), "record 0\nrecord 1\nrecord 2\nrecord 3\nrecord 4\n");
    EXPECT_EQ(r.reports.size(), 1u);
}

TEST(LogFileRotation, ANewBoundTakesEffectAtTheNextRecord) {
    Rotation r(1000);
    r.file.write("record 0\n");
    r.file.write("record 1\n");
    // The new bound is held against what the file already has: 18 + 9 = 27 is past 10, so record 2
    // goes to a new file, where its 9 bytes fit.
    r.file.setMaxBytes(10);
    r.file.write("record 2\n");
    EXPECT_EQ(r.files().at("vyrn.log"), "record 2\n");
    EXPECT_EQ(r.files().at("vyrn.1.log"), "record 0\nrecord 1\n");
}

// Binary mode keeps the line endings as written, so contents and sizes compare byte for byte on
// Windows too. A file that cannot be opened reads as an empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(PlatformLogFile, RotatesRealFilesAndKeepsRecordsWholeAcrossThreads) {
    testing::TempDir temp;
    // The test does not create var/log itself, so opening the log file has to make the missing
    // directories.
    const fs::path path = temp.path() / "var" / "log" / "vyrn.log";
    std::vector<std::string> reports;
    RotatingLogFile file(platformLogFileSystem(), LogFileOptions{path, 4096, 5},
                         [&](std::string_view message) { reports.emplace_back(message); });

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run; file is shared on
        // purpose, as one log file serves all writers. A record takes 65 to 67 bytes, so the 800
        // come to 53160 bytes, at least 13 files of 4096: enough to fill all five old files and
        // drop some.
        writers.emplace_back([&file, t] {
            for (int i = 0; i < 200; ++i) {
                file.write("time=x level=INFO msg=tick thread=" + std::to_string(t) + " i=" + std::to_string(i) +
                           " pad=" + std::string(20, 'p') + "\n");
            }
        });
    }
    for (auto& writer : writers) writer.join();

    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(fs::exists(temp.path() / "var" / "log" / "vyrn.5.log"));
    EXPECT_FALSE(fs::exists(temp.path() / "var" / "log" / "vyrn.6.log"));
    // Number 0 is the live file. Two records mixed together, or one split across a rotation, would
    // show as a line with a wrong start or end.
    for (int n = 0; n <= 5; ++n) {
        const std::string content = contentOf(rotatedLogName(path, n));
        EXPECT_LE(content.size(), 4096u) << n;
        std::istringstream lines(content);
        for (std::string line; std::getline(lines, line);) {
            ASSERT_TRUE(line.starts_with("time=x level=INFO msg=tick thread=") && line.ends_with(std::string(20, 'p')))
                << line;
        }
    }
}

TEST(PlatformLogFile, TheProcessLogFileTakesEveryRecordUntilStopped) {
    testing::TempDir temp;
    testing::LogCapture capture(LogLevel::Info);
    const fs::path path = temp.path() / "log" / "vyrn.log";
    // The log file belongs to the whole process, so one left running by another test would spoil
    // this one.
    ASSERT_FALSE(logFileRunning());

    startLogFile({path, kDefaultLogFileBytes, kKeptLogFiles});
    EXPECT_TRUE(logFileRunning());
    logInfo("Server starting", {{"address", "http://127.0.0.1:8080"}});
    logWarn("Login refused", {{"password", "hunter2"}});
    // Stopped before the file is read and before the temporary directory goes away. The checks
    // above do not end the test early, so this line is reached even when they fail.
    stopLogFile();
    logInfo("after the stop");

    EXPECT_FALSE(logFileRunning());
    const std::string written = contentOf(path);
    // The captured lines keep their newline, so joining the first two gives the exact content of
    // the file. The capture also holds the third record, which the stopped file must not have.
    EXPECT_EQ(written, capture.lines()[0] + capture.lines()[1]) << "the same lines as standard output";
    EXPECT_EQ(written.find("hunter2"), std::string::npos);
    EXPECT_EQ(written.find("after the stop"), std::string::npos);
}

}  // namespace
}  // namespace vyrn::platform
