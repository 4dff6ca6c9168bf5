/*
 * Converts between UTF-8 and UTF-16 by calling the system twice, once to learn the length and once
 * to fill a string of that size. Error messages arrive from the system as wide text and pass
 * through the same conversion.
 */
#include <windows.h>

#include "platform/windows_text.hpp"

namespace vyrn::platform {

std::wstring widen(std::string_view utf8) {
    // The API reports failure for a length of zero, so an empty text returns early.
    if (utf8.empty()) return {};
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
    return out;
}

std::string windowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which LocalFree releases below; inserts stay unexpanded
    // because no arguments are passed.
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) text = narrow(std::wstring_view(buffer, length));
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Also covers a message that held only line breaks and spaces.
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

Error lastWindowsError() { return Error(windowsErrorText(::GetLastError())); }

}  // namespace vyrn::platform
