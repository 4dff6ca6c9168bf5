/*
 * Builds the quoted form in one pass, with separate paths for ASCII and for bytes from 0x80 up.
 * ASCII goes through a table of short escapes, while decodeUtf8 decides whether higher bytes are
 * copied as a whole character or escaped. No raw quote or newline is left between the outer
 * quotes.
 */
#include "platform/go_quote.hpp"

#include "platform/utf8.hpp"

namespace vyrn::platform {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

void appendHexEscape(std::string& out, unsigned char byte) {
    // High half first: 0x1b gives \x1b.
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
}
}  // namespace

std::string goQuote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            auto decoded = decodeUtf8(s, i);
            if (!decoded.valid) {
                appendHexEscape(out, b);
                // Only one byte is skipped, so the next is judged afresh: 0xff followed by A gives
                // \xffA.
                ++i;
            } else if (decoded.codePoint < 0xa0) {
                // A C1 control (U+0080 to U+009F), which terminals may obey (U+009B starts an
                // escape sequence): \u escaped, as Go writes it.
                out += "\\u00";
                // The code point is below 0xa0 here, so two digits are enough: U+009B gives 9 and
                // b.
                out += kHexDigits[decoded.codePoint >> 4];
                out += kHexDigits[decoded.codePoint & 0xf];
                i += decoded.length;
            } else {
                out.append(s.substr(i, decoded.length));
                i += decoded.length;
            }
            continue;
        }
        switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (b < 0x20 || b == 0x7f)
                    appendHexEscape(out, b);
                else
                    out += static_cast<char>(b);
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace vyrn::platform
