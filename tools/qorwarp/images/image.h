#pragma once

#include <cstdint>
#include <vector>

namespace qorwarp {

// An 8-bit image: channels per pixel 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA); pixels left
// to right, rows top to bottom, no padding.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;
    std::vector<std::uint8_t> pixels;
};

// The RGB image the plug-in takes: grey is repeated into the three channels, alpha is dropped.
Image ToRgb(const Image& image);

} // namespace qorwarp
