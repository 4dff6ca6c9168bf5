/*
 * Appends log records to a live file and moves it to numbered names when the next record would
 * pass the size bound. RotatingLogFile::write does everything under one mutex: it opens the file
 * when needed, rotates, then appends, counting the size itself. The functions at the end keep one
 * such file for the process and register it with the logger as the destination "file".
 */
#include "platform/log_file.hpp"

#include <string>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"

namespace vyrn::platform {

namespace fs = std::filesystem;

// Only the last extension is set aside: var/log/vyrn.log with n = 2 gives var/log/vyrn.2.log.
fs::path rotatedLogName(const fs::path& path, int n) {
    if (n == 0) return path;
    fs::path name = path.stem();
    name += "." + std::to_string(n);
    name += path.extension();
    return path.parent_path() / name;
}

// With a bound of 100, a file of 90 takes a line of 10 but not one of 11; an empty file takes a
// line of any length.
bool rotationDue(std::uint64_t fileBytes, std::uint64_t lineBytes, std::uint64_t maxBytes) {
    return fileBytes > 0 && fileBytes + lineBytes > maxBytes;
}

RotatingLogFile::RotatingLogFile(std::unique_ptr<LogFileSystem> files, LogFileOptions options, Report report)
    : files_(std::move(files)), options_(std::move(options)), report_(std::move(report)) {}

void RotatingLogFile::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (!live_ && !openLive()) return;
    // nextAttemptAt_ is 0 except after a failed rotation; until the size reaches it, records go on
    // into the live file past the bound.
    if (rotationDue(size_, line.size(), options_.maxBytes) && size_ >= nextAttemptAt_) {
        rotate();
        if (!live_ && !openLive()) return;
    }
    if (auto written = live_->append(line); !written.ok()) {
        reportOnce(reportedWrite_, "write", written.error());
        // Opened afresh for the next record.
        live_.reset();
        return;
    }
    reportedWrite_ = false;
    size_ += line.size();
}

// The waiting size was computed from the old bound, so it is dropped and the next record is judged
// by the new one.
void RotatingLogFile::setMaxBytes(std::uint64_t maxBytes) {
    std::lock_guard lock(mutex_);
    options_.maxBytes = maxBytes;
    nextAttemptAt_ = 0;
}

bool RotatingLogFile::openLive() {
    auto opened = files_->openForAppend(options_.path);
    if (!opened) {
        reportOnce(reportedOpen_, "open", opened.error());
        return false;
    }
    reportedOpen_ = false;
    live_ = std::move(*opened);
    // Counting starts from what the file already holds, so a restart, or an append that failed
    // partway, does not upset the bound.
    size_ = live_->sizeAtOpen();
    return true;
}

void RotatingLogFile::rotate() {
    // Closed before the renames; write opens the live name again afterwards, whether or not the
    // rotation worked.
    live_.reset();
    bool failed = false;
    // The oldest first, so that each rename frees the name the next one takes.
    for (int n = options_.keptFiles; n >= 2; --n) {
        const fs::path older = rotatedLogName(options_.path, n - 1);
        if (!files_->exists(older)) continue;
        if (auto moved = files_->rename(older, rotatedLogName(options_.path, n)); !moved.ok()) {
            reportOnce(reportedRotate_, "rotate", moved.error());
            failed = true;
        }
    }
    const fs::path newest = rotatedLogName(options_.path, 1);
    if (auto moved = files_->rename(options_.path, newest); !moved.ok()) {
        // Renaming fails on Windows while a reader holds the file without sharing its deletion;
        // emptying it does not.
        Status copied = files_->copy(options_.path, newest);
        // Emptied only once the copy has succeeded, otherwise the records would be lost.
        Status emptied = copied.ok() ? files_->truncate(options_.path) : copied;
        if (!emptied.ok()) {
            reportOnce(reportedRotate_, "rotate", Error(moved.error().text(), emptied.error()));
            // With size and bound both 100, the next attempt comes at 200, not at every record.
            nextAttemptAt_ = size_ + options_.maxBytes;
            return;
        }
    }
    nextAttemptAt_ = 0;
    if (!failed) reportedRotate_ = false;
}

// Called with mutex_ held, so report_ must not log: the record would come back to write and lock
// the same mutex again.
void RotatingLogFile::reportOnce(bool& reported, std::string_view what, const Error& error) {
    if (reported) return;
    reported = true;
    report_("failed to " + std::string(what) + " log file " + pathUtf8(options_.path) + ": " + error.text());
}

namespace {

// This mutex is taken before the logger's own, inside setLogDestination; taking them in the other
// order could deadlock.
struct LogFileSlot {
    std::mutex mutex;
    std::shared_ptr<RotatingLogFile> file;
};
LogFileSlot& logFileSlot() {
    // Never destroyed: records may be written while the process ends.
    static LogFileSlot* slot = new LogFileSlot;
    return *slot;
}

}  // namespace

void startLogFile(const LogFileOptions& options) {
    LogFileSlot& slot = logFileSlot();
    std::lock_guard lock(slot.mutex);
    if (slot.file && slot.file->path() == options.path) {
        slot.file->setMaxBytes(options.maxBytes);
        return;
    }
    slot.file = std::make_shared<RotatingLogFile>(platformLogFileSystem(), options,
                                                  [](std::string_view message) { writeToStandardError(message); });
    // The function shares ownership of the file, so a Logger still in use keeps it open after
    // stopLogFile or a change of path.
    setLogDestination("file", [file = slot.file](LogLevel, std::string_view line) { file->write(line); });
}

void stopLogFile() {
    LogFileSlot& slot = logFileSlot();
    std::lock_guard lock(slot.mutex);
    setLogDestination("file", nullptr);
    slot.file.reset();
}

// True once started, even if the file could not be opened, since opening waits for the first
// record.
bool logFileRunning() {
    LogFileSlot& slot = logFileSlot();
    std::lock_guard lock(slot.mutex);
    return slot.file != nullptr;
}

}  // namespace vyrn::platform
