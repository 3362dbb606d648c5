#pragma once

#include "images/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorwarp {

// One picture of a contact sheet with the lines written under it.
struct ContactTile {
    Image image; // RGB
    std::vector<std::string> label;
};

// The tiles side by side in rows, each shrunk (by averaging the pixels it covers) to tileWidth
// pixels wide, its label under it; as many tiles to a row as make the sheet about square.
Image MakeContactSheet(const std::vector<ContactTile>& tiles, std::uint32_t tileWidth);

// An RGB image shrunk to width x height, each pixel the average of the pixels it covers.
Image ShrinkImage(const Image& image, std::uint32_t width, std::uint32_t height);

} // namespace qorwarp
