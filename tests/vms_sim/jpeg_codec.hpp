// Baseline JPEG through libjpeg: pictures to bytes for the VMS's thumbnails, and bytes back to
// pixels for tests that check what was sent.
#pragma once

#include <string>

#include "platform/error.hpp"
#include "vms_sim/camera_picture.hpp"

namespace vyrn::vms_sim {

// quality 1..100. Fails on an empty picture or when libjpeg reports an error.
platform::Result<std::string> encodeJpeg(const Picture& picture, int quality = 85);

// The RGB pixels of a JPEG; fails on anything libjpeg cannot read whole.
platform::Result<Picture> decodeJpeg(const std::string& jpeg);

}  // namespace vyrn::vms_sim
