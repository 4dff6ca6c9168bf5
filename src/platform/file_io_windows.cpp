// Whole-file reads and writes on Windows: the C runtime's descriptors for reading and writing,
// MoveFileExW for the renames that must be atomic and durable.
#include <windows.h>
// windows.h first: the C runtime's io.h and fcntl.h follow it.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/crypto.hpp"
#include "platform/file_io.hpp"
#include "platform/windows_security.hpp"
#include "platform/windows_text.hpp"

namespace vyrn::platform {

namespace {

std::string errnoText() { return std::strerror(errno); }

// The C runtime's permission bits are only "read-only or not": a mode without the owner's write
// bit makes a read-only file.
int crtMode(mode_t mode) { return (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD; }

// A mode without group or other bits asks for a private file; Windows has no mode bits, so the
// file gets a protected ACL instead that lets only its owner, the system and the administrators in.
bool asksForPrivateFile(mode_t mode) { return (mode & 077) == 0; }

Status makePrivate(const std::filesystem::path& path) {
    return protectWithAcl(path, L"D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)");
}

Status writeAllTo(int fd, std::string_view content, const std::filesystem::path& path) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        int n = ::_write(fd, data, chunk);
        if (n < 0) return Error("write " + path.string() + ": " + errnoText());
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Writes a private file of a name no other writer uses, fully and flushed to disk; removed again
// on failure.
Status writeNewSyncedFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    UniqueFd fd(::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, crtMode(mode)));
    if (!fd.valid()) return Error("create " + path.string() + ": " + errnoText());
    // Protected before the content is written, so the content is never readable by others.
    if (asksForPrivateFile(mode)) {
        if (auto protectedFile = makePrivate(path); !protectedFile.ok()) {
            ::_close(fd.release());
            ::_wunlink(path.c_str());
            return protectedFile;
        }
    }
    Status written = writeAllTo(fd.get(), content, path);
    bool synced = written.ok() && ::_commit(fd.get()) == 0;
    std::string syncError = synced ? "" : errnoText();
    bool closed = ::_close(fd.release()) == 0;
    if (!written.ok() || !synced || !closed) {
        ::_wunlink(path.c_str());
        if (!written.ok()) return written;
        return Error("write " + path.string() + ": " + (synced ? errnoText() : syncError));
    }
    return {};
}

std::filesystem::path temporaryBeside(const std::filesystem::path& path, const Bytes& randomPart) {
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + hexEncode(randomPart);
    return temporary;
}

}  // namespace

void closeDescriptor(int fd) { ::_close(fd); }

OpenResult openForReading(const std::filesystem::path& path) {
    OpenResult result;
    int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        result.errorNumber = errno;
        result.error = Error("open " + path.string() + ": " + errnoText());
        return result;
    }
    result.fd = UniqueFd(fd);
    return result;
}

Result<std::string> readAll(int fd, const std::filesystem::path& path) {
    std::string content;
    char buf[8192];
    for (;;) {
        int n = ::_read(fd, buf, sizeof buf);
        if (n == 0) return content;
        if (n < 0) return Error("read " + path.string() + ": " + errnoText());
        content.append(buf, static_cast<std::size_t>(n));
    }
}

Status writeWholeFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    UniqueFd fd(::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, crtMode(mode)));
    if (!fd.valid()) return Error("open " + path.string() + ": " + errnoText());
    if (asksForPrivateFile(mode)) {
        if (auto protectedFile = makePrivate(path); !protectedFile.ok()) return protectedFile;
    }
    if (auto written = writeAllTo(fd.get(), content, path); !written.ok()) return written;
    if (::_close(fd.release()) != 0) return Error("close " + path.string() + ": " + errnoText());
    return {};
}

Result<bool> createNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    // Written whole beside the name first, then moved into place without replacing: a crash
    // leaves no half-written file under the name, and of writers racing, the first move wins.
    auto randomPart = randomBytes(8);
    if (!randomPart) return Error("create " + path.string(), randomPart.error());
    std::filesystem::path temporary = temporaryBeside(path, *randomPart);
    if (auto written = writeNewSyncedFile(temporary, content, mode); !written.ok()) return written.error();
    if (::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    DWORD code = ::GetLastError();
    ::_wunlink(temporary.c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    return Error("create " + path.string() + ": " + windowsErrorText(code));
}

Status replaceFile(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    auto randomPart = randomBytes(8);
    if (!randomPart) return Error("write " + path.string(), randomPart.error());
    std::filesystem::path temporary = temporaryBeside(path, *randomPart);
    if (auto written = writeNewSyncedFile(temporary, content, mode); !written.ok()) return written.error();
    if (auto renamed = renameDurably(temporary, path); !renamed.ok()) {
        ::_wunlink(temporary.c_str());
        return renamed.error();
    }
    return {};
}

namespace {

// Copies what is left of `in` into `out` and flushes `out` to disk; `out` is closed here.
Status copyInto(int in, UniqueFd out, const std::filesystem::path& src, const std::filesystem::path& dst) {
    char buffer[1 << 16];
    for (;;) {
        int got = ::_read(in, buffer, sizeof buffer);
        if (got < 0) return Error("read " + src.string() + ": " + errnoText());
        if (got == 0) break;
        if (auto put = writeAllTo(out.get(), std::string_view(buffer, static_cast<std::size_t>(got)), dst); !put.ok())
            return put;
    }
    if (::_commit(out.get()) != 0) return Error("sync " + dst.string() + ": " + errnoText());
    if (::_close(out.release()) != 0) return Error("close " + dst.string() + ": " + errnoText());
    return {};
}

// The C runtime's error number closest to a Windows error of CreateFileW.
int errnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        default: return EIO;
    }
}

}  // namespace

Status copyFile(const std::filesystem::path& src, const std::filesystem::path& dst) {
    OpenResult in = openForReading(src);
    if (!in.error.ok()) return in.error;
    UniqueFd out(
        ::_wopen(dst.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE));
    if (!out.valid()) return Error("open " + dst.string() + ": " + errnoText());
    return copyInto(in.fd.get(), std::move(out), src, dst);
}

OpenResult createExclusively(const std::filesystem::path& path, mode_t mode) {
    OpenResult result;
    // CREATE_NEW fails on any existing name; FILE_FLAG_OPEN_REPARSE_POINT keeps a symbolic link or
    // junction of that name from being followed.
    const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        result.errorNumber = errnoOf(code);
        result.error = Error("create " + path.string() + ": " + windowsErrorText(code));
        return result;
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        result.errorNumber = errno;
        result.error = Error("create " + path.string() + ": " + errnoText());
        ::CloseHandle(file);
        ::DeleteFileW(path.c_str());
        return result;
    }
    result.fd = UniqueFd(fd);
    // Protected before anything is written, so the content is never readable by others.
    if (asksForPrivateFile(mode)) {
        if (auto protectedFile = makePrivate(path); !protectedFile.ok()) {
            result.fd = UniqueFd();
            ::DeleteFileW(path.c_str());
            result.errorNumber = EACCES;
            result.error = protectedFile;
        }
    }
    return result;
}

Status copyToNewFile(const std::filesystem::path& src, const std::filesystem::path& dst) {
    OpenResult in = openForReading(src);
    if (!in.error.ok()) return in.error;
    OpenResult out = createExclusively(dst, 0666);
    if (!out.error.ok()) return out.error;
    Status copied = copyInto(in.fd.get(), std::move(out.fd), src, dst);
    if (!copied.ok()) ::_wunlink(dst.c_str());
    return copied;
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on disk: after a crash `to` names one of
// the two files whole.
Status renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Error("rename " + from.string() + " " + to.string() + ": " + windowsErrorText(::GetLastError()));
    }
    return {};
}

}  // namespace vyrn::platform
