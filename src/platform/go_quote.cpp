#include "platform/go_quote.hpp"

#include "platform/utf8.hpp"

namespace vyrn::platform {

namespace {
void appendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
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
                ++i;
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
