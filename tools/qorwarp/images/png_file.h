#pragma once

#include "images/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// Decodes a PNG held in memory, keeping its channels (grey, grey and alpha, RGB or RGBA); palette
// images become RGB or RGBA, 16-bit samples become 8-bit. Throws ToolError naming the source on a
// broken file.
Image DecodePng(std::span<const std::uint8_t> bytes, const std::string& source);

// Encodes an image of 1 to 4 channels as PNG.
std::vector<std::uint8_t> EncodePng(const Image& image);

} // namespace qorwarp
