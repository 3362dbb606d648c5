#pragma once

#include "pictures/grid_picture.h"

#include <string>

namespace qorwarp {

// The picture as an SVG document; the warped image, if any, is embedded as a PNG.
std::string RenderSvg(const GridPicture& picture);

} // namespace qorwarp
