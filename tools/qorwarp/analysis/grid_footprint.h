#pragma once

#include "warp/warp_inputs.h"

#include <cstdint>
#include <vector>

namespace qorwarp {

// The PGU pixels covered by the grid: per pixel (rows of the warped image, top row first) 1 when
// its centre lies inside or on the edge of a grid cell whose corners are placed where the warp
// puts grid points (value x W / (W + 1), value y H / (H + 1) from the last row up). On each pixel
// row a cell covers the span between its leftmost and rightmost edge. The input image is not read.
std::vector<std::uint8_t> GridFootprint(const qor::WarpInputs& grid);

} // namespace qorwarp
