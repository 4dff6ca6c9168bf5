/*
 * Asks Windows for the running program's path, or falls back to executableFileName() in the
 * current directory.
 */
#include <windows.h>

#include <string>

#include "platform/paths.hpp"

namespace vyrn::platform {

std::filesystem::path currentExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::filesystem::current_path() / executableFileName();
        // A path cut short returns the full buffer size, so only a smaller length proves a fit:
        // 260 of 260 leads to a retry with 520.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // Cut short: ask again with room for a long path.
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path executableFileName() { return "vyrn.exe"; }

}  // namespace vyrn::platform
