#include <locale.h>
#include <wctype.h>

#include "platform/unicode_case.hpp"

namespace vyrn::platform {

namespace {
// glibc's built-in C.UTF-8 locale carries the full Unicode case tables; the process locale
// itself stays untouched.
locale_t utf8Locale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}
}  // namespace

char32_t lowerCaseCodePoint(char32_t codePoint) {
    locale_t loc = utf8Locale();
    if (loc == nullptr) return codePoint;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(codePoint), loc));
}

}  // namespace vyrn::platform
