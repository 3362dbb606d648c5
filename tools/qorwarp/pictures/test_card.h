#pragma once

#include "common/size_option.h"
#include "images/image.h"

namespace qorwarp {

// A test card: a grid of cells labelled by column letter and row number (A1 at the top left),
// coloured corner blocks marked TL, TR, BL and BR, a circle and cross at the centre and "TOP" at
// the top edge, so that flips, offsets and the distortion show at a glance. RGB.
Image MakeTestCard(const Dimensions& size);

} // namespace qorwarp
