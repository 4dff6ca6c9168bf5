// UUID spellings: the VMS writes IDs with or without braces and compares them in any case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyrn::vms_sim {

// Braces and surrounding spaces removed, letters in lower case.
std::string canonicalId(std::string_view id);

// 8-4-4-4-12 hex digits with hyphens, no braces.
bool isUuid(std::string_view id);

// A stable, well-mixed 64-bit hash of the ID's canonical spelling, for things derived from an ID.
std::uint64_t idHash(std::string_view id);

}  // namespace vyrn::vms_sim
