#include <windows.h>

#include "platform/unicode_case.hpp"

namespace vyrn::platform {

// The system's locale-independent case tables, on the character as UTF-16 (one unit or a
// surrogate pair); a mapping that changes the length is not a simple mapping and is not taken.
char32_t lowerCaseCodePoint(char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return codePoint;
    wchar_t in[2];
    int length = 1;
    if (codePoint < 0x10000) {
        in[0] = static_cast<wchar_t>(codePoint);
    } else {
        char32_t v = codePoint - 0x10000;
        in[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        length = 2;
    }
    wchar_t out[4];
    int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 4, nullptr, nullptr, 0);
    if (written != length) return codePoint;
    if (length == 1) return static_cast<char32_t>(out[0]);
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
}

}  // namespace vyrn::platform
