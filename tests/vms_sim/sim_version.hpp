// The VMS versions the simulator can play, and the API generations each one serves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::vms_sim {

struct SimVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;  // the fourth part of the full version, fixed per release

    std::string shortText() const;  // "6.2.0"
    std::string fullText() const;   // "6.2.0.42000"

    bool atLeast(int wantMajor, int wantMinor) const;
    // The rules engine and every rest/v4 path came with 6.1; below it the ec2 rule API serves.
    bool modernApi() const { return atLeast(6, 1); }
    // The ec2 rule API: every version below 6.1.2. 6.1.0 and 6.1.1 still take legacy rule saves
    // beside rest/v4 (clients create their soft triggers there that way), over one set of rules.
    bool legacyRuleApi() const;
    // 6.0 replaced 5.x's permission flag strings by user groups.
    bool userGroups() const { return atLeast(6, 0); }
};

// The releases the simulator knows, oldest first ("5.1.5", ..., "6.2.0").
std::vector<std::string> supportedVersions();

// One of supportedVersions(), exactly; anything else is refused with the list in the message.
platform::Result<SimVersion> parseSimVersion(std::string_view text);

}  // namespace vyrn::vms_sim
