#include "platform/utf8.hpp"

#include "platform/text.hpp"
#include "platform/unicode_case.hpp"

namespace vyrn::platform {

// The offset must lie inside the text, since the first byte is read without a check. For E2 82 AC
// the lead byte gives length 3 and the bits 2, and the two bytes after it bring the value to
// 0x20AC.
DecodedRune decodeUtf8(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xe0) == 0xc0) {
        len = 2;
        cp = b0 & 0x1f;
        minimum = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        len = 3;
        cp = b0 & 0x0f;
        minimum = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        len = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else
        return {0xfffd, 1, false};
    if (i + len > s.size()) return {0xfffd, 1, false};
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xc0) != 0x80) return {0xfffd, 1, false};
        cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms fall below the minimum: C0 80 would give 0, under 0x80. Surrogates and values
    // past 0x10ffff are not characters either.
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {0xfffd, 1, false};
    return {cp, len, true};
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

bool isUnicodeSpace(char32_t c) {
    switch (c) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
        case 0x85:
        case 0xa0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202f:
        case 0x205f:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200a;
    }
}

std::string_view trimUnicodeSpace(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        auto r = decodeUtf8(s, begin);
        if (!r.valid || !isUnicodeSpace(r.codePoint)) break;
        begin += r.length;
    }
    std::size_t end = begin;  // end of the last character that is not space
    // The decoder only goes forwards, so end moves past each character that is not space and stays
    // there over trailing space: for "a b  " it stops at 3.
    for (std::size_t i = begin; i < s.size();) {
        auto r = decodeUtf8(s, i);
        i += r.length;
        if (!r.valid || !isUnicodeSpace(r.codePoint)) end = i;
    }
    return s.substr(begin, end - begin);
}

std::string toLowerUnicode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto r = decodeUtf8(s, i);
        if (!r.valid) {
            out += s[i];
            i += 1;
            continue;
        }
        char32_t c = r.codePoint;
        if (c < 0x80) {
            c = static_cast<unsigned char>(asciiLower(static_cast<char>(c)));
        } else {
            c = lowerCaseCodePoint(c);
        }
        appendUtf8(out, c);
        i += r.length;
    }
    return out;
}

std::string replaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        DecodedRune rune = decodeUtf8(text, i);
        if (rune.valid) {
            out.append(text.substr(i, rune.length));
        } else {
            // One mark stands for each rejected byte: a text cut off after E2 82 yields two.
            out += "\xEF\xBF\xBD";
        }
        i += rune.length;
    }
    return out;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // A continuation byte at the cut belongs to a character that starts before it.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace vyrn::platform
