#pragma once

#include "warp/fast_axis_line.h"
#include "warp/fast_cell_corners.h"
#include "warp/fast_lockstep.h"

#include <cstdint>

namespace qor {

// What the lines of a group of columns through one grid cell share: the cell, the scales and
// outside categories of both coordinates, and the segment of samples.
struct GroupCell {
    const CellCorners* corners;
    float scaleX;
    float scaleY;
    std::uint32_t width;  // W, the outside column
    std::uint32_t height; // H, the outside row
    const float* ty;
    std::uint32_t first;
    std::uint32_t end;
};

// The lines of `count` columns (weights tx across the grid columns) through the cell, four columns
// at a time: the same values as interpolating each column's edges and making its two lines with
// MakeAxisLine.
void MakeGroupLines(const GroupCell& cell, const float* tx, std::uint32_t count,
                    SegmentLines* lines);

} // namespace qor
