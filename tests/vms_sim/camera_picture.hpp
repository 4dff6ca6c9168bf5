// What a simulated camera sees: a test card drawn from its ID, pixels only (no encoding), so
// each camera's thumbnail differs from the others and stays the same from start to start.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vyrn::vms_sim {

// The size of a camera's own frames (4:3); thumbnails are scaled from it.
inline constexpr int kNativeFrameWidth = 640;
inline constexpr int kNativeFrameHeight = 480;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height pixels, 3 bytes each, row after row from the top
};

// Colours and layout come from the ID's hash and are laid out in fractions of the frame, so
// every size shows the same card. Any spelling of the ID gives the same picture.
Picture drawCameraPicture(std::string_view id, int width, int height);

}  // namespace vyrn::vms_sim
