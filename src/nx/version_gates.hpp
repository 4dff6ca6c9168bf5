// The VMS version thresholds that choose between API forms, as pure functions of a version text
// (vmsGenerationOf asks them once per client, nx/vms_generation.hpp).
#pragma once

#include <string>
#include <string_view>

namespace vyrn::nx {

// Pieces split at "."; a piece that is not a decimal integer counts as 0.
// 1 when current > target, -1 when smaller, 0 when equal (missing pieces count as 0).
int compareNxVersionParts(std::string_view currentVersion, std::string_view targetVersion);

// The pure forms of the gates, given a version text (empty = unknown).
bool versionAtLeast(std::string_view current, std::string_view target);
bool versionStrictlyGreaterThan(std::string_view current, std::string_view target);

bool legacyRuleApiFor(std::string_view version);
bool legacySoftTriggerCreateFor(std::string_view version);

}  // namespace vyrn::nx
