#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qor {

// Which way a walk goes through a row segment: across the destination rows (Y major), or across
// the destination columns where its columns run along the PGU's rows (X major, a picture turned a
// quarter). In the walks' code the major line's categories are "rows" and the other's "columns";
// pixel = row x majorStride + column x minorStride.
struct WalkAxes {
    std::uint32_t majorOutside;
    std::uint32_t minorOutside;
    std::size_t majorStride;
    std::size_t minorStride;
    bool majorY; // the rows are the PGU's rows
};

// What the walks of every column through every row segment share: the inputs, the samples' rows,
// the frame of the lines, and the steps that only read them.
struct WalkFrame {
    WalkFrame(const WarpInputs& inputs, const SampleRows& sampleRows)
        : in(inputs),
          rows(sampleRows), lines{ScaleOf(inputs.pguWidth), ScaleOf(inputs.pguHeight),
                                  inputs.pguWidth, inputs.pguHeight, sampleRows.ty.get()} {}

    const WarpInputs& in;
    const SampleRows& rows;
    LineFrame lines;

    const float* ty() const { return rows.ty.get(); }

    WalkAxes AxesOf(bool majorY) const {
        return majorY ? WalkAxes{in.pguHeight, in.pguWidth, in.pguWidth, 1, true}
                      : WalkAxes{in.pguWidth, in.pguHeight, 1, in.pguWidth, false};
    }

    // The category after the line's last boundary: that of its last sample.
    static std::uint32_t LastRow(const AxisLine& line) { return line.CategoryAfter(line.changes); }

    // The first sample of the segment in row y or past it, in the line's direction.
    std::uint32_t StartOfRow(const AxisLine& line, const SearchedSegment& segment,
                             std::uint32_t y) const {
        if (line.rising ? y <= line.firstCategory : y >= line.firstCategory) {
            return segment.first;
        }
        if (line.rising ? y > LastRow(line) : y < LastRow(line)) {
            return segment.end;
        }
        return Boundary(line, ty(), segment,
                        line.rising ? y - line.firstCategory : line.firstCategory - y);
    }
    std::uint32_t StartOfRow(const AxisLine& line, std::uint32_t first, std::uint32_t end,
                             std::uint32_t y) const {
        return StartOfRow(line, SearchedSegment{first, end}, y);
    }

    // Whether a column's lines keep all its samples of the segment beyond the PGU.
    bool Outside(const SegmentLines& segmentLines) const {
        return (segmentLines.x.changes == 0 && segmentLines.x.firstCategory == in.pguWidth) ||
               (segmentLines.y.changes == 0 && segmentLines.y.firstCategory == in.pguHeight);
    }

    CellCorners CornersOf(const SampleColumn& column, const RowSegment& segment) const {
        const auto point = [&](std::uint32_t r, std::uint32_t c) {
            const std::uint32_t index = 2u * (r * in.gridColumns + c);
            return GridPoint{static_cast<float>(in.grid[index]),
                             static_cast<float>(in.grid[index + 1])};
        };
        return {point(segment.r0, column.c0), point(segment.r0, column.c1),
                point(segment.r1, column.c0), point(segment.r1, column.c1)};
    }
};

} // namespace qor
