#pragma once

#include <cstdint>
#include <string>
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

// The grey image of an RGB one: the luma 0.299 R + 0.587 G + 0.114 B, rounded.
Image ToGrey(const Image& image);

// The most pixel bytes (width x height x channels) an image file may decode to: the limit of the
// PNG decoder, applied to every type.
inline constexpr std::uint64_t kLargestImageBytes = std::uint64_t{1} << 30;

// Throws ToolError naming the source, its size and the limit when the image is too large to read,
// and when it has no pixels.
void CheckImageSize(std::uint64_t width, std::uint64_t height, std::uint32_t channels,
                    const std::string& source);

} // namespace qorwarp
