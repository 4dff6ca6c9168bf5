// Camera thumbnails as rest/v{2,4}/devices/{id}/image serves them: the size a request asks for,
// the JPEG of a camera at a size, and the JPEGs already made.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/error.hpp"

namespace vyrn::vms_sim {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The `size` parameter, "WxH". A side above 0 must be 32..4096. A side of 0 or less follows
// the other at the frame's 4:3; both 0 or less, or no parameter, give the native frame size.
// "320x-1" gives 320x240.
platform::Result<ImageSize> requestedImageSize(std::string_view size);

// The camera's picture (camera_picture.hpp) at that size as a baseline JPEG. The same ID in any
// spelling and the same size give the same bytes.
platform::Result<std::string> cameraJpeg(std::string_view id, int width, int height);

// JPEGs already encoded, by camera and size, so a client listing a thousand thumbnails does not
// wait for each to be encoded again. Not thread-safe: it lives in the state, under its lock.
class ImageCache {
public:
    platform::Result<std::string> jpeg(std::string_view id, ImageSize size);
    std::size_t size() const { return images_.size(); }

private:
    // Clients ask for a handful of sizes; far more entries than cameras times that means
    // something asks for every size, and the cache starts over instead of growing without end.
    static constexpr std::size_t kMaxImages = 8192;
    std::map<std::tuple<std::string, int, int>, std::string> images_;
};

}  // namespace vyrn::vms_sim
