#include <windows.h>

#include <optional>

#include "platform/paths.hpp"

namespace vyrn::platform {

namespace {

// The text in the ANSI code page, or nothing when a letter has no place in it.
std::optional<std::string> inAnsiCodePage(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, text.data(), size, nullptr, &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    return text;
}

// The 8.3 form of an existing path (ASCII where the volume keeps short names), or the path itself.
std::wstring shortForm(const std::wstring& path) {
    DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::wstring shortPath(size, L'\0');
    DWORD written = ::GetShortPathNameW(path.c_str(), shortPath.data(), size);
    if (written == 0 || written >= size) return path;
    shortPath.resize(written);
    return shortPath;
}

}  // namespace

std::string narrowPathForCRuntime(const std::filesystem::path& path) {
    // A system set to UTF-8 as its ANSI code page takes the UTF-8 text as it is.
    if (::GetACP() == CP_UTF8) return pathUtf8(path);
    if (auto text = inAnsiCodePage(path.native())) return *text;
    if (auto text = inAnsiCodePage(shortForm(path.native()))) return *text;
    // No narrow form names it: the UTF-8 text, which the open then fails on with its own error.
    return pathUtf8(path);
}

}  // namespace vyrn::platform
