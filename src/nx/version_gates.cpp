/*
 * Splits dotted version texts into integers and compares them to decide which API form a VMS gets.
 * The comparisons differ in reach: compareNxVersionParts weighs all pieces, versionAtLeast no more
 * than two, and versionStrictlyGreaterThan as many as the target has. The two legacy gates build
 * on them and answer true for an empty version, so an unknown VMS is treated as an old one.
 */
#include "nx/version_gates.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/log.hpp"

namespace vyrn::nx {

using platform::logDebug;

namespace {

// The result has at least one piece: "" gives {0} and "6..1" gives {6, 0, 1}. A piece must be
// numeric to its last character, so "2-beta" counts as 0, as does a number too large for long
// long.
std::vector<long long> versionPieces(std::string_view version) {
    std::vector<long long> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = version.find('.', start);
        std::string_view piece =
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        long long value = 0;
        // std::from_chars accepts a minus sign but no plus, so a plus is dropped first. "+-5"
        // keeps its plus and fails to parse rather than turning into -5.
        if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') piece.remove_prefix(1);
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || end != piece.data() + piece.size()) value = 0;
        pieces.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces;
}

}  // namespace

int compareNxVersionParts(std::string_view currentVersion, std::string_view targetVersion) {
    auto current = versionPieces(currentVersion);
    auto target = versionPieces(targetVersion);
    std::size_t longest = std::max(current.size(), target.size());
    for (std::size_t i = 0; i < longest; ++i) {
        long long a = i < current.size() ? current[i] : 0;
        long long b = i < target.size() ? target[i] : 0;
        // The first difference decides, and as a number: "6.10" is above "6.9".
        if (a != b) return a > b ? 1 : -1;
    }
    return 0;
}

bool versionAtLeast(std::string_view currentVersion, std::string_view targetVersion) {
    if (currentVersion.empty()) {
        logDebug("Could not determine NX server version, assuming legacy");
        return false;
    }
    auto current = versionPieces(currentVersion);
    auto target = versionPieces(targetVersion);
    // At most the first two pieces decide; a longer target than current is not reached.
    std::size_t compared = std::min({current.size(), target.size(), std::size_t{2}});
    for (std::size_t i = 0; i < compared; ++i) {
        if (current[i] != target[i]) {
            bool greater = current[i] > target[i];
            logDebug(
                "NX version comparison",
                {{"current", currentVersion}, {"target", targetVersion}, {"result", greater ? "greater" : "less"}});
            return greater;
        }
    }
    // All compared pieces were equal, so length decides: "6" does not reach "6.1", while "6.1.2"
    // does.
    bool result = target.size() <= current.size();
    logDebug("NX version comparison", {{"current", currentVersion}, {"target", targetVersion}, {"result", result}});
    return result;
}

bool versionStrictlyGreaterThan(std::string_view current, std::string_view target) {
    if (current.empty()) {
        logDebug("Could not determine NX server version, assuming not greater than target", {{"target", target}});
        return false;
    }
    // The VMS reports its build number as a fourth piece ("6.1.2.42957"); a build of 6.1.2 is
    // still 6.1.2, so only as many pieces as the target has take part.
    std::size_t pieces = static_cast<std::size_t>(std::count(target.begin(), target.end(), '.')) + 1;
    std::string_view release = current;
    std::size_t dot = std::string_view::npos;
    // Finds the dot that ends the last piece to keep. For "6.1.2.42957" against "6.1.2" the third
    // dot is at index 5, leaving "6.1.2", which is equal and so not greater. A version with no
    // such dot is used whole.
    for (std::size_t i = 0, from = 0; i < pieces; ++i, from = dot + 1) {
        dot = current.find('.', from);
        if (dot == std::string_view::npos) break;
    }
    if (dot != std::string_view::npos) release = current.substr(0, dot);
    bool result = compareNxVersionParts(release, target) > 0;
    logDebug("NX strict version comparison", {{"current", current}, {"target", target}, {"result", result}});
    return result;
}

bool legacyRuleApiFor(std::string_view version) {
    bool legacy = !versionAtLeast(version, "6.1");
    logDebug("NX version check", {{"isLegacy", legacy}, {"version", version}});
    return legacy;
}

bool legacySoftTriggerCreateFor(std::string_view version) {
    if (legacyRuleApiFor(version) || version.empty()) return true;
    // Needed for the range from 6.1 up to 6.1.2: "6.1.1" has the modern rule API but still gives
    // true.
    return compareNxVersionParts(version, "6.1.2") < 0;
}

}  // namespace vyrn::nx
