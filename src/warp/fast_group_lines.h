#pragma once

#include "warp/fast_axis_line.h"
#include "warp/fast_cell_corners.h"
#include "warp/fast_sample_lattice.h"

#include <cstdint>

namespace qor {

// What every line shares: the scales and outside categories (W, H) of both coordinates and the
// samples' weights across the grid rows.
struct LineFrame {
    float scaleX;
    float scaleY;
    std::uint32_t width;
    std::uint32_t height;
    const float* ty;
};

// The lines of `count` columns (weights tx across the grid columns) through one cell and its
// segment of samples, four columns at a time. Each column's positions on the cell's top and bottom
// grid rows are interpolated along the rows as the reference does, (right - left) x tx + left;
// a line with those two ends has d = bottom - top and l = top, and its categories at the
// segment's first and last sample give its direction and changes, from which the slope of the
// linear estimate follows.
void MakeGroupLines(const LineFrame& frame, const CellCorners& corners, const RowSegment& segment,
                    const float* tx, std::uint32_t count, SegmentLines* lines);

// The lines of one column through `count` row segments (the cell of each in `corners`), four
// segments at a time, with the same values.
void MakeColumnLines(const LineFrame& frame, const CellCorners* corners, const RowSegment* segments,
                     std::uint32_t count, float tx, SegmentLines* lines);

} // namespace qor
