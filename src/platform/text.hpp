// Small text comparisons and conversions that do not depend on a locale.
#pragma once

#include <string>
#include <string_view>

namespace vyrn::platform {

// The program's one case folding of ASCII letters, for texts whose case does not matter (names,
// keys, headers): asciiLower folds A-Z to a-z, asciiUpper a-z to A-Z, and every other byte
// (those of UTF-8 included) stays as it is.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal after folding the ASCII letters A-Z to a-z; other bytes compare as they are.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// The text with A-Z folded to a-z; other bytes stay as they are.
inline std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// The text with a-z folded to A-Z; other bytes stay as they are.
inline std::string asciiUppered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

}  // namespace vyrn::platform
