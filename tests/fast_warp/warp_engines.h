#pragma once

// The warps the engine tests hold to the reference warp, under one signature.
#include "QORPlugin.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/warp_inputs.h"

#include <cstdint>

namespace qor {

using Engine = std::uint32_t (*)(const WarpInputs&, std::int32_t, std::uint8_t*);

// What WarpThroughFootprint returns when the footprint would not fit: no status of the plug-in.
inline constexpr std::uint32_t kFootprintDoesNotFit = 0xFFFFFFFFu;

// A frame sequence's warp: the footprint of the inputs built, then the input gathered through it;
// 15 when the footprint's memory cannot be had.
inline std::uint32_t WarpThroughFootprint(const WarpInputs& inputs, std::int32_t algorithm,
                                          std::uint8_t* output) {
    WarpFootprint footprint;
    switch (footprint.Build(inputs, algorithm)) {
    case FootprintBuild::Built:
        footprint.Gather(inputs.input, output);
        return 0;
    case FootprintBuild::OutOfMemory:
        return QOR_STATUS_WARP_ALLOCATION_ERROR;
    case FootprintBuild::DoesNotFit:
        break;
    }
    return kFootprintDoesNotFit;
}

} // namespace qor
