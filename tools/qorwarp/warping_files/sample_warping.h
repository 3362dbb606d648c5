#pragma once

#include "common/size_option.h"
#include "warping/warping_data.h"

#include <cstdint>
#include <string>

namespace qorwarp {

struct SampleSettings {
    Dimensions pgu{800, 480};
    Dimensions grid{33, 17}; // columns x rows
    std::uint32_t sections = 5;
};

// A synthetic head-up display pre-distortion: one section per driver height from 1050 to 1350 mm,
// the mirror rotated with it from -1.5 to 1.5 degrees, so that both searches agree on every label.
// Each grid combines a radial (pincushion) term, keystone, smile, a small roll and a vertical
// shift, all changing smoothly from the lowest section to the highest. The grid fills about 90 % of
// the PGU and never leaves it; the picture keeps its orientation (input top at the PGU top).
qor::WarpingData MakeSampleWarping(const SampleSettings& settings);

// The text of a warping file (version 3.0 header) holding the data; grid rows one per line.
std::string FormatWarpingText(const qor::WarpingData& data, const std::string& description);

} // namespace qorwarp
