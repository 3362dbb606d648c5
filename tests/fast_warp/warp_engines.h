#pragma once

// The warps the engine tests hold to the reference warp, under one signature.
#include "QORPlugin.h"
#include "warp/fast/destination_axes.h"
#include "warp/footprint/warp_footprint.h"
#include "warp/warp_inputs.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Every way the fast engine may lay out its destination axes: columns along the PGU's width or its
// height, rising or falling with u.
inline std::vector<DestinationAxes> EveryAxes(std::uint32_t pguWidth, std::uint32_t pguHeight) {
    std::vector<DestinationAxes> every;
    for (const auto axis :
         {DestinationAxes::ColumnAxis::Horizontal, DestinationAxes::ColumnAxis::Vertical}) {
        for (const bool fall : {false, true}) {
            every.emplace_back(pguWidth, pguHeight, axis, fall);
        }
    }
    return every;
}

inline std::string DescribeAxes(const DestinationAxes& axes) {
    return std::string(axes.ColumnsAlongHeight() ? "engine columns along y"
                                                 : "engine columns along x") +
           (axes.ColumnsFall() ? ", falling" : ", rising");
}

} // namespace qor
