#pragma once

#include "analysis/sample_density.h"
#include "images/image.h"

#include <string>

namespace qorwarp {

// The density as a heat map with its legend: samples per pixel from 1 to the top of the scale (5
// under "Nearest"; the most samples of a pixel, at most ten times the median, under "Bilinear"),
// the footprint's holes in red, pixels outside the footprint that no sample reaches in black.
Image DrawDensityMap(const SampleDensity& density, const DensityFigures& figures,
                     const std::string& algorithmName);

} // namespace qorwarp
