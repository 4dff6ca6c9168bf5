// The log file's operations on Windows. The file is opened for appending only and shared for
// reading, writing and deletion: an administrator's viewer may open it while the program runs,
// and the rotation may rename it while such a viewer holds it, as long as the viewer shares its
// deletion too (one that does not makes the rotation copy and empty the file instead).
#include <windows.h>

#include <string>

#include "platform/directories.hpp"
#include "platform/log_file.hpp"
#include "platform/paths.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error failure(std::string_view what, const fs::path& path) {
    return Error(std::string(what) + " " + pathUtf8(path), lastWindowsError());
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class WindowsAppendFile final : public AppendFile {
public:
    WindowsAppendFile(HANDLE handle, fs::path path, std::uint64_t size)
        : handle_(handle), path_(std::move(path)), size_(size) {}

    Status append(std::string_view bytes) override {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
            DWORD written = 0;
            if (!::WriteFile(handle_.get(), data, chunk, &written, nullptr)) return failure("write", path_);
            data += written;
            left -= written;
        }
        return {};
    }

    std::uint64_t sizeAtOpen() const override { return size_; }

private:
    FileHandle handle_;
    fs::path path_;
    std::uint64_t size_;
};

class WindowsLogFileSystem final : public LogFileSystem {
public:
    Result<std::unique_ptr<AppendFile>> openForAppend(const fs::path& path) override {
        if (auto made = makeDirectories(path.parent_path()); !made.ok()) return made.error();
        // Appending only: every write goes to the end, whoever else writes.
        HANDLE handle = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return failure("open", path);
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle, &size)) {
            Error error = failure("size of", path);
            ::CloseHandle(handle);
            return error;
        }
        return std::unique_ptr<AppendFile>(
            std::make_unique<WindowsAppendFile>(handle, path, static_cast<std::uint64_t>(size.QuadPart)));
    }

    bool exists(const fs::path& path) override { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    Status rename(const fs::path& from, const fs::path& to) override {
        if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return failure("rename", from);
        return {};
    }

    Status copy(const fs::path& from, const fs::path& to) override {
        if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return failure("copy", from);
        return {};
    }

    Status truncate(const fs::path& path) override {
        FileHandle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) return failure("truncate", path);
        return {};
    }
};

}  // namespace

std::unique_ptr<LogFileSystem> platformLogFileSystem() { return std::make_unique<WindowsLogFileSystem>(); }

}  // namespace vyrn::platform
