/*
 * Escapes text byte by byte; both public functions share one encoder and differ only in how a
 * space is written.
 */
#include "platform/percent_encoding.hpp"

namespace vyrn::platform {

namespace {
constexpr bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string encode(std::string_view text, bool spaceAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 0x80 up stay positive and the hex indexes stay within 0 to 15: 0xC3
    // gives "%C3".
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && spaceAsPlus) {
            // Unambiguous, since a literal '+' becomes "%2B".
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string percentEncode(std::string_view text) { return encode(text, false); }

std::string queryEscape(std::string_view text) { return encode(text, true); }

}  // namespace vyrn::platform
