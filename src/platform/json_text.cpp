/*
 * Escapes a text for JSON in one pass: ASCII bytes are handled one at a time, anything higher is
 * decoded as UTF-8 and copied, escaped or replaced.
 */
#include "platform/json_text.hpp"

#include "platform/utf8.hpp"

namespace vyrn::platform {

std::string jsonQuote(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            switch (b) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '<':
                case '>':
                case '&':
                    out += "\\u00";
                    out += hex[b >> 4];
                    out += hex[b & 0xf];
                    break;
                default:
                    if (b < 0x20) {
                        out += "\\u00";
                        out += hex[b >> 4];
                        out += hex[b & 0xf];
                    } else {
                        out += static_cast<char>(b);
                    }
            }
            ++i;
            continue;
        }
        auto rune = decodeUtf8(s, i);
        if (!rune.valid) {
            // Writes the six-character escape, not the encoded character itself.
            out += "\\ufffd";
        } else if (rune.codePoint == 0x2028 || rune.codePoint == 0x2029) {
            // Valid in JSON, but older JavaScript treats both as line ends inside a string
            // literal.
            out += rune.codePoint == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
            out.append(s.substr(i, rune.length));
        }
        // Shared by all three branches, so the loop relies on decodeUtf8 giving a nonzero length
        // for invalid input too.
        i += rune.length;
    }
    out += '"';
    return out;
}

}  // namespace vyrn::platform
