// The VMS's camera and server lists: decoded, written back, and sorted stably by their lower-cased
// keys; and the camera ID check that guards the thumbnail request.
#include <algorithm>
#include <numeric>

#include "json_round_trip.hpp"
#include "nx/devices.hpp"
#include "platform/utf8.hpp"

using namespace vyrn;

namespace {

// 8-4-4-4-12 hexadecimal digits, optionally in one pair of braces: the rule written out again,
// independently of the program's own check.
bool looksLikeCameraId(std::string_view id) {
    if (id.size() == 38 && id.front() == '{' && id.back() == '}') id = id.substr(1, 36);
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = std::isxdigit(static_cast<unsigned char>(id[i])) != 0;
        if (hyphen ? id[i] != '-' : !hex) return false;
    }
    return true;
}

// Sorts a copy and checks the order and the stability against the keys.
template <class T, class Sort, class Keys>
void checkSorted(const std::vector<T>& original, Sort sort, Keys keys) {
    std::vector<T> sorted = original;
    sort(sorted);
    fuzz::check(sorted.size() == original.size(), "sorting keeps every entry");
    std::vector<std::size_t> order(original.size());
    std::iota(order.begin(), order.end(), 0);
    auto lowerKeys = [&](const T& entry) {
        auto [first, second] = keys(entry);
        return std::pair(platform::toLowerUnicode(first), platform::toLowerUnicode(second));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lowerKeys(original[a]) < lowerKeys(original[b]); });
    for (std::size_t i = 0; i < order.size(); ++i) {
        fuzz::check(nx::encodeJson(sorted[i]) == nx::encodeJson(original[order[i]]),
                    "entries sort stably by their lower-cased keys", nx::encodeJson(sorted[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::inputText(data, size);
    fuzz::check(nx::isCameraId(text) == looksLikeCameraId(text), "the camera ID check", text);
    if (auto cameras = fuzz::decodeListAndRoundTrip<nx::camerasJson>(text)) {
        checkSorted(*cameras, nx::sortCameras, [](const nx::camerasJson& c) { return std::pair(c.Vendor, c.Name); });
        for (const auto& camera : *cameras)
            fuzz::check(nx::isCameraId(camera.Id) == looksLikeCameraId(camera.Id), "the camera ID check", camera.Id);
    }
    if (auto servers = fuzz::decodeListAndRoundTrip<nx::ServersJson>(text)) {
        checkSorted(*servers, nx::sortServers,
                    [](const nx::ServersJson& s) { return std::pair(s.OsInfo.Variant, s.OsInfo.VariantVersion); });
    }
    return 0;
}
