#pragma once

#include "images/image.h"
#include "pictures/grid_picture.h"

namespace qorwarp {

// The picture as an RGB image.
Image RenderRaster(const GridPicture& picture);

} // namespace qorwarp
