#pragma once

#include "analysis/image_comparison.h"
#include "images/image.h"

namespace qorwarp {

// The differences as a heat map from 0 to the largest error, with its legend.
Image DrawDifferenceMap(const ImageDifference& difference);

} // namespace qorwarp
