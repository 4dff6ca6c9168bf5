// Canonical VMS IDs: the VMS writes rule, group and server IDs with or without braces and in
// either letter case; they are compared in one form.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace vyrn::records {

// Trimmed of white space, one leading "{" and one trailing "}" removed, lower-cased.
inline std::string normalizeRuleID(std::string_view ruleID) {
    if (std::all_of(ruleID.begin(), ruleID.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";
        std::string_view id = ruleID;
        id.remove_prefix(std::min(id.find_first_not_of(kAsciiSpace), id.size()));
        id.remove_suffix(id.size() - std::min(id.find_last_not_of(kAsciiSpace) + 1, id.size()));
        if (!id.empty() && id.front() == '{') id.remove_prefix(1);
        if (!id.empty() && id.back() == '}') id.remove_suffix(1);
        return platform::asciiLowered(id);
    }
    std::string_view id = platform::trimUnicodeSpace(ruleID);
    if (!id.empty() && id.front() == '{') id.remove_prefix(1);
    if (!id.empty() && id.back() == '}') id.remove_suffix(1);
    return platform::toLowerUnicode(id);
}

}  // namespace vyrn::records
