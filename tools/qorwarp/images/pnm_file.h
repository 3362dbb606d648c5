#pragma once

#include "images/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qorwarp {

// Decodes a binary PPM (P6, RGB) or PGM (P5, grey) with a maximum value of 255; comments (from '#'
// to the end of the line) may stand between the header's numbers. Throws ToolError naming the
// source when the header is malformed or the pixels are short.
Image DecodeBinaryPnm(std::span<const std::uint8_t> bytes, const std::string& source);

// Encodes a grey image as a binary PGM (P5), any other as a binary PPM (P6, alpha dropped).
std::vector<std::uint8_t> EncodeBinaryPnm(const Image& image);

} // namespace qorwarp
