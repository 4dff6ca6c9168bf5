/*
 * Holds one fixed table of releases; both the list of known versions and the parser read it, so a
 * new release needs just a new row. Text must match a row exactly: "6.1" and "6.1.2.42957" are
 * refused with an error naming the known ones. The version questions compare the numeric parts and
 * leave the build number out.
 */
#include "vms_sim/sim_version.hpp"

#include <array>

namespace vyrn::vms_sim {

namespace {

struct Release {
    std::string_view text;
    SimVersion version;
};

// Build numbers are plausible values for each release line; only their presence matters to clients.
constexpr std::array kReleases = {
    Release{"5.1.5", {5, 1, 5, 39242}}, Release{"6.0.3", {6, 0, 3, 40736}}, Release{"6.1.1", {6, 1, 1, 42624}},
    Release{"6.1.2", {6, 1, 2, 42957}}, Release{"6.1.3", {6, 1, 3, 43206}}, Release{"6.2.0", {6, 2, 0, 43880}},
};

}  // namespace

std::string SimVersion::shortText() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string SimVersion::fullText() const { return shortText() + "." + std::to_string(build); }

bool SimVersion::atLeast(int wantMajor, int wantMinor) const {
    return major != wantMajor ? major > wantMajor : minor >= wantMinor;
}

// 6.0.3 passes by the first test, 6.1.1 by the second; 6.1.2 and 6.2.0 fail both.
bool SimVersion::legacyRuleApi() const {
    if (!modernApi()) return true;
    return major == 6 && minor == 1 && patch < 2;
}

std::vector<std::string> supportedVersions() {
    std::vector<std::string> out;
    for (const auto& release : kReleases) out.emplace_back(release.text);
    return out;
}

platform::Result<SimVersion> parseSimVersion(std::string_view text) {
    for (const auto& release : kReleases) {
        if (release.text == text) return release.version;
    }
    std::string known;
    for (const auto& release : kReleases) known += (known.empty() ? "" : ", ") + std::string(release.text);
    return platform::Error("unsupported VMS version \"" + std::string(text) + "\" (known: " + known + ")");
}

}  // namespace vyrn::vms_sim
