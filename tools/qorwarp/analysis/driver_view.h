#pragma once

#include "images/image.h"
#include "warp/warp_inputs.h"

#include <cstdint>

namespace qorwarp {

// What the driver sees through optics that the grid compensates: a PGU image (RGB, the PGU size)
// carried back through the grid into an image of viewWidth x viewHeight in the input's geometry.
// Each view pixel's centre is placed on the grid as the warp places input positions (its fraction
// of the width on the grid columns, of the height on the grid rows), the grid points interpolated
// bilinearly and scaled as the warp scales them, and the PGU image is sampled there bilinearly
// (pixel centres at whole positions, vertical positions from the last row up). Positions beyond the
// PGU image by more than half a pixel are black. `grid` gives the grid and the PGU resolution,
// which must be the PGU image's size; its input fields are not read.
Image ViewThroughGrid(const Image& pguImage, const qor::WarpInputs& grid, std::uint32_t viewWidth,
                      std::uint32_t viewHeight);

} // namespace qorwarp
