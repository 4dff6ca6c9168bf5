#include "vms_sim/ids.hpp"

#include <cctype>

#include "platform/text.hpp"

namespace vyrn::vms_sim {

std::string canonicalId(std::string_view id) {
    while (!id.empty() && (id.front() == '{' || id.front() == ' ')) id.remove_prefix(1);
    while (!id.empty() && (id.back() == '}' || id.back() == ' ')) id.remove_suffix(1);
    return platform::asciiLowered(id);
}

bool isUuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenSlot ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

std::uint64_t idHash(std::string_view id) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : canonicalId(id)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // FNV's low bits depend only on the characters' low bits; IDs that differ in their last
    // character would share them. The finaliser of splitmix64 spreads every bit over all.
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
    return hash ^ (hash >> 31);
}

}  // namespace vyrn::vms_sim
