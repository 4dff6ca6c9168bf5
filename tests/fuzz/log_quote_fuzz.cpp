// The log's quoting: Go's %q quoting reads back to the very bytes it was given and leaves no
// control character (C0, DEL or C1) and no invalid UTF-8 in the output; a value is quoted whenever
// it needs to be, and a record is one line whatever its message and attributes hold.
#include <optional>
#include <string>

#include "fuzz_checks.hpp"
#include "platform/go_quote.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

using namespace vyrn;

namespace {

// Takes digits of either case: "1f" gives 1, then 1 * 16 + 15 = 31. The caller passes at most
// eight digits, which fill 32 bits without losing any.
std::optional<unsigned> hexValue(std::string_view digits) {
    unsigned value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

// Go's strconv.Unquote for a double-quoted text, written out independently of the program.
std::optional<std::string> unquote(std::string_view quoted) {
    // The length test keeps a lone '"' from counting as both the opening and the closing quote.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    std::string_view s = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        // A bare quote inside the text would have ended the literal early, so it must have been
        // escaped.
        if (c == '"') return std::nullopt;
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // A backslash at the very end means the closing quote was itself escaped, as in "abc\",
        // and the literal never ends.
        if (i + 1 >= s.size()) return std::nullopt;
        char e = s[i + 1];
        i += 2;
        // Zero marks an escape that takes no digits and is left to the switch below.
        std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
        if (digits > 0) {
            if (i + digits > s.size()) return std::nullopt;
            auto value = hexValue(s.substr(i, digits));
            if (!value) return std::nullopt;
            i += digits;
            if (e == 'x')
                out += static_cast<char>(*value);
            else
                platform::appendUtf8(out, static_cast<char32_t>(*value));
            continue;
        }
        switch (e) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            // Octal escapes end here too: Go accepts them in a literal, but %q doesn't write them.
            default: return std::nullopt;
        }
    }
    return out;
}

// Runs in two passes: the text is unquoted and compared byte for byte, then the quoted form is
// walked rune by rune.
void checkQuoted(std::string_view text, const std::string& quoted) {
    auto back = unquote(quoted);
    fuzz::check(back.has_value(), "the quoted text is a Go string literal", quoted);
    fuzz::check(*back == text, "the quoted text reads back to the original bytes", quoted);
    for (std::size_t i = 0; i < quoted.size();) {
        auto rune = platform::decodeUtf8(quoted, i);
        fuzz::check(rune.valid, "the quoted text is valid UTF-8", quoted);
        // The test is on code points, not bytes: É is C3 89, and its second byte alone would look
        // like a C1 control.
        bool control = rune.codePoint < 0x20 || (rune.codePoint >= 0x7f && rune.codePoint < 0xa0);
        fuzz::check(!control, "the quoted text holds no control character", quoted);
        i += rune.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    checkQuoted(text, platform::goQuote(text));

    const std::string logged = platform::detail::quoteIfNeeded(text);
    // Quoting adds at least the two outer quotes, so equality with the input means the value was
    // left bare.
    if (logged == text) {
        fuzz::check(!text.empty(), "an empty value is quoted");
        for (char c : text) {
            auto b = static_cast<unsigned char>(c);
            // Being above ' ' rules out the space and all C0 controls, line breaks included. Bytes
            // from 0x80 up are not judged here.
            fuzz::check(b > ' ' && b != '=' && b != '"' && b != 0x7f, "a bare value needs no quotes", text);
        }
    } else {
        fuzz::check(logged == platform::goQuote(text), "a value is quoted the Go way", logged);
    }

    // The input split at its first '=' gives a record's message and one attribute.
    const auto equals = text.find('=');
    std::string line;
    // This logger has its own sink, which copies the record into line so that it outlives the
    // call.
    platform::Logger logger(platform::LogLevel::Debug, [&line](std::string_view record) { line = record; });
    // For "a=b=c" the message is "a", the attribute's key "b=c" and its value the whole input.
    // Without '=' the message is the whole input and the key is empty.
    logger.write(platform::LogLevel::Warn, text.substr(0, equals),
                 {{std::string(equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1)),
                   std::string(text)}});
    // An empty line would pass as well, since both sides are then npos; the prefix check below
    // catches that case.
    fuzz::check(line.find('\n') == line.size() - 1, "a record is exactly one line", line);
    fuzz::check(line.starts_with("time=") && line.find(" level=WARN msg=") != std::string::npos,
                "a record starts with its time, level and message", line);
    return 0;
}
