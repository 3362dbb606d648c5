#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/sample_lattice.h"

#include "warp/fast/vector/lanes.h"

#include <cstdint>

namespace qor {

// What every line of one coordinate shares: its scale, its outside category (W or H) and the limit
// from which its samples are dropped (that category - 0.5), each also in every lane.
struct LineCoordinate {
    float scale;
    std::uint32_t outside;
    float limit;
    lanes::Float4 scales;
    lanes::Int4 outsides;
    lanes::Float4 limits;

    LineCoordinate(float s, std::uint32_t o)
        : scale(s), outside(o), limit(static_cast<float>(o) - 0.5f), scales(lanes::SplatFloat(s)),
          outsides(lanes::SplatInt(o)), limits(lanes::SplatFloat(limit)) {}
};

// What every line shares: the samples' weights across the grid rows and both coordinates, from
// their scales and outside categories (W, H).
struct LineFrame {
    const float* ty;
    LineCoordinate x;
    LineCoordinate y;

    LineFrame(float scaleX, float scaleY, std::uint32_t width, std::uint32_t height, const float* t)
        : ty(t), x(scaleX, width), y(scaleY, height) {}
};

// The lines of `count` columns (weights tx across the grid columns) through one cell and its
// segment of samples, four columns at a time. Each column's positions on the cell's top and bottom
// grid rows are interpolated along the rows as the reference does, (right - left) x tx + left;
// a line with those two ends has d = bottom - top and l = top, and its categories at the
// segment's first and last sample give its direction and changes, from which the slope of the
// linear estimate follows.
void MakeGroupLines(const LineFrame& frame, const CellCorners& corners, const RowSegment& segment,
                    const float* tx, std::uint32_t count, SegmentLines* lines);

// Where four lines run: per lane the weight across the grid rows at the segment's first and last
// sample, the steps between the two and the first sample (as the lines hold it).
struct FourSpans {
    lanes::Float4 t0;
    lanes::Float4 t1;
    alignas(16) double steps[4];
    double first[4];
};

// Four row segments and their cells as the lines of a column through them are made from: the
// cells' top and bottom edges, each as its left end and its difference right - left, one vector
// per value (p00.x, p00.y, p01.x - p00.x, p01.y - p00.y, p10.x, p10.y, p11.x - p10.x,
// p11.y - p10.y), and the spans. The same for every column between the same two grid columns.
struct FourCells {
    lanes::Float4 edges[8];
    FourSpans spans;
    std::uint32_t usedLanes;
};

// How many FourCells `count` row segments take.
inline std::uint32_t FourCellsCount(std::uint32_t count) {
    return (count + 3u) / 4u;
}

// The FourCells of `count` row segments (the cell of each in `corners`).
void MakeFourCells(const LineFrame& frame, const CellCorners* corners, const RowSegment* segments,
                   std::uint32_t count, FourCells* cells);

// The lines of one column through `count` row segments (`cells` made of them), four segments at a
// time, with the same values.
void MakeColumnLines(const LineFrame& frame, const FourCells* cells, std::uint32_t count, float tx,
                     SegmentLines* lines);

} // namespace qor
