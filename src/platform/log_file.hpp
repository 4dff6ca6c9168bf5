// The log file: every record also appended to var/log/vyrn.log, which is renamed to vyrn.1.log
// (the older ones moving up to vyrn.5.log, the oldest dropped) before it would pass its size
// bound. The rotation is pure logic over the LogFileSystem seam; each platform has its back end
// (log_file_posix.cpp, log_file_windows.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/error.hpp"

namespace vyrn::platform {

// A file opened for appending: each append goes to its end whole.
class AppendFile {
public:
    virtual ~AppendFile() = default;  // closes it
    virtual Status append(std::string_view bytes) = 0;
    // Its size when it was opened.
    virtual std::uint64_t sizeAtOpen() const = 0;
};

// The file operations of the log file.
class LogFileSystem {
public:
    virtual ~LogFileSystem() = default;
    // Opens the file for appending, creating it and its directory when missing. Others may open
    // it meanwhile for reading and writing, and rename or delete it (on Windows the file is
    // shared for all three), so that an administrator can read it while the program runs.
    virtual Result<std::unique_ptr<AppendFile>> openForAppend(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Renames `from` to `to`, replacing `to`.
    virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Copies `from` to `to`, replacing `to`.
    virtual Status copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Empties the file, which stays where it is.
    virtual Status truncate(const std::filesystem::path& path) = 0;
};

// The platform's file operations.
std::unique_ptr<LogFileSystem> platformLogFileSystem();

inline constexpr std::uint64_t kDefaultLogFileBytes = 10 * 1024 * 1024;
inline constexpr int kKeptLogFiles = 5;

struct LogFileOptions {
    std::filesystem::path path;  // the live file, vyrn.log
    std::uint64_t maxBytes = kDefaultLogFileBytes;
    int keptFiles = kKeptLogFiles;  // vyrn.1.log (the newest) to vyrn.<keptFiles>.log
};

// "vyrn.log" → "vyrn.<n>.log" beside it; n = 0 names the live file itself.
std::filesystem::path rotatedLogName(const std::filesystem::path& path, int n);

// Whether a record of `lineBytes` goes to a fresh file: the live one holds something and would
// pass the bound. A record larger than the bound goes whole into a file of its own.
bool rotationDue(std::uint64_t fileBytes, std::uint64_t lineBytes, std::uint64_t maxBytes);

// Appends records to the live file and rotates it. A failure (the file cannot be opened, written
// or rotated) is reported once through `report` until that step works again, and the records go
// on to the other sinks; the next record tries again. A live file that cannot be renamed (a
// reader holds it without sharing its deletion) is copied to vyrn.1.log and emptied instead; when
// that fails too, it is tried again once the file has grown by another bound.
class RotatingLogFile {
public:
    using Report = std::function<void(std::string_view message)>;

    RotatingLogFile(std::unique_ptr<LogFileSystem> files, LogFileOptions options, Report report);

    // One record, newline included. Safe from any thread: records never interleave.
    void write(std::string_view line);
    void setMaxBytes(std::uint64_t maxBytes);
    const std::filesystem::path& path() const { return options_.path; }

private:
    bool openLive();
    void rotate();
    void reportOnce(bool& reported, std::string_view what, const Error& error);

    std::mutex mutex_;
    std::unique_ptr<LogFileSystem> files_;
    LogFileOptions options_;
    Report report_;
    std::unique_ptr<AppendFile> live_;
    std::uint64_t size_ = 0;
    std::uint64_t nextAttemptAt_ = 0;  // a failed rotation waits until the file reaches this size
    bool reportedOpen_ = false;
    bool reportedWrite_ = false;
    bool reportedRotate_ = false;
};

// The process's log file, a destination of the logger (failures reported on standard error).
// Starting it again with the same path keeps the open file and takes the new bound.
void startLogFile(const LogFileOptions& options);
void stopLogFile();
bool logFileRunning();

}  // namespace vyrn::platform
