#pragma once

#include "images/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// Decodes a baseline or progressive JPEG held in memory into grey or RGB. Throws ToolError naming
// the source on a broken or too large file.
Image DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& source);

// Encodes a grey or RGB image (alpha dropped) as a baseline JPEG of quality 1 to 100.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality);

} // namespace qorwarp
