// UTF-8 decoding and the few Unicode character tests the program needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyrn::platform {

struct DecodedRune {
    char32_t codePoint = 0;
    std::size_t length = 1;  // bytes consumed; 1 for an invalid sequence
    bool valid = false;
};

DecodedRune decodeUtf8(std::string_view text, std::size_t offset);
void appendUtf8(std::string& out, char32_t codePoint);

// White space as Unicode defines it (the set Go's unicode.IsSpace uses).
bool isUnicodeSpace(char32_t codePoint);

// The longest start of the text of at most maxBytes that does not end inside a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// Removes Unicode white space at both ends.
std::string_view trimUnicodeSpace(std::string_view text);

// Unicode lower-casing of every character; invalid bytes are kept as they are.
std::string toLowerUnicode(std::string_view text);

// Every byte sequence that is not UTF-8 replaced by U+FFFD, as Go's JSON decoder reads it (the
// JSON parser would refuse the text instead).
std::string replaceInvalidUtf8(std::string_view text);

}  // namespace vyrn::platform
