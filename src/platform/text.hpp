// Small text comparisons that do not depend on a locale.
#pragma once

#include <string_view>

namespace vyrn::platform {

// Equal after folding the ASCII letters A-Z to a-z; other bytes compare as they are.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace vyrn::platform
