#pragma once

#include "grid_picture.h"
#include "image.h"

namespace qorwarp {

// The picture as an RGB image.
Image RenderRaster(const GridPicture& picture);

} // namespace qorwarp
