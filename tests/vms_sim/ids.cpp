#include "vms_sim/ids.hpp"

#include <algorithm>
#include <cctype>

namespace vyrn::vms_sim {

std::string canonicalId(std::string_view id) {
    while (!id.empty() && (id.front() == '{' || id.front() == ' ')) id.remove_prefix(1);
    while (!id.empty() && (id.back() == '}' || id.back() == ' ')) id.remove_suffix(1);
    std::string out(id);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isUuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenSlot ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

}  // namespace vyrn::vms_sim
