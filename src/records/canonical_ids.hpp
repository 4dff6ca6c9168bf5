// Canonical VMS IDs: the VMS writes rule, group and server IDs with or without braces and in
// either letter case; they are compared in one form.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace vyrn::records {

// Trimmed of white space, one leading "{" and one trailing "}" removed, lower-cased.
inline std::string normalizeRuleID(std::string_view ruleID) {
    std::string_view id = platform::trimUnicodeSpace(ruleID);
    if (!id.empty() && id.front() == '{') id.remove_prefix(1);
    if (!id.empty() && id.back() == '}') id.remove_suffix(1);
    return platform::toLowerUnicode(id);
}

}  // namespace vyrn::records
