#include "vms_sim/camera_images.hpp"

#include <charconv>

#include "vms_sim/camera_picture.hpp"
#include "vms_sim/ids.hpp"
#include "vms_sim/jpeg_codec.hpp"

namespace vyrn::vms_sim {

namespace {

constexpr int kMinSide = 32;
constexpr int kMaxSide = 4096;

bool parseSide(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The other side at the native aspect ratio, rounded to the nearest pixel.
int scaled(int side, int from, int to) {
    return static_cast<int>((static_cast<long long>(side) * to + from / 2) / from);
}

}  // namespace

platform::Result<ImageSize> requestedImageSize(std::string_view size) {
    if (size.empty()) return ImageSize{kNativeFrameWidth, kNativeFrameHeight};
    auto bad = [&] {
        return platform::Error("Invalid parameter 'size': " + std::string(size) +
                               " (expected {width}x{height}, each 32..4096 or 0 or less for auto)");
    };
    std::size_t x = size.find('x');
    ImageSize out;
    if (x == std::string_view::npos || !parseSide(size.substr(0, x), out.width) ||
        !parseSide(size.substr(x + 1), out.height)) {
        return bad();
    }
    for (int side : {out.width, out.height}) {
        if (side > 0 && (side < kMinSide || side > kMaxSide)) return bad();
    }
    if (out.width <= 0 && out.height <= 0) return ImageSize{kNativeFrameWidth, kNativeFrameHeight};
    if (out.height <= 0) out.height = scaled(out.width, kNativeFrameWidth, kNativeFrameHeight);
    if (out.width <= 0) out.width = scaled(out.height, kNativeFrameHeight, kNativeFrameWidth);
    return out;
}

platform::Result<std::string> cameraJpeg(std::string_view id, int width, int height) {
    return encodeJpeg(drawCameraPicture(id, width, height));
}

platform::Result<std::string> ImageCache::jpeg(std::string_view id, ImageSize size) {
    auto key = std::make_tuple(canonicalId(id), size.width, size.height);
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    auto made = cameraJpeg(id, size.width, size.height);
    if (!made) return made;
    if (images_.size() >= kMaxImages) images_.clear();
    images_.emplace(std::move(key), *made);
    return made;
}

}  // namespace vyrn::vms_sim
