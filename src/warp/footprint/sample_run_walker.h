#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/cell_corners.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace qor {

// Every column of samples through every row segment, in the warp's order (u, then v), found run by
// run: within a row segment a column's destination column and row are each monotone in v (the
// fast engine's lines through the cell), so a destination once left never comes back and the
// samples of one column reaching a PGU pixel are one run. A run ends at the next category boundary
// of either line, each found from the line's linear estimate checked at the sample before and at
// the sample itself, exactly as the fast engine finds it.
class SampleRunWalker {
  public:
    SampleRunWalker(const WarpInputs& inputs, const SampleRows& rows)
        : in_(inputs), rows_(rows),
          pguWidthF_(static_cast<float>(inputs.pguWidth)), frame_{ScaleOf(inputs.pguWidth),
                                                                  ScaleOf(inputs.pguHeight),
                                                                  inputs.pguWidth, inputs.pguHeight,
                                                                  rows.ty.get()} {}

    // Calls visit(pguPixel, ix, first, end) for each run of samples first to end - 1 of a column
    // reading input column ix that reach PGU pixel pguPixel; stops at the first false.
    template <class Visit> bool Walk(Visit& visit) const {
        const float step = std::bit_cast<float>(kSampleStepBits);
        float u = 0.0f;
        do {
            const SampleColumn column = MakeSampleColumn(in_, u, pguWidthF_);
            // A column whose weight is not a number drops every sample; so does a row segment.
            for (std::uint32_t s = 0; column.regular && s < rows_.segmentCount; ++s) {
                const RowSegment& segment = rows_.segments[s];
                if (segment.r1 > segment.r0 && !WalkSegment(column, segment, visit)) {
                    return false;
                }
            }
            u = u + step;
        } while (pguWidthF_ > u);
        return true;
    }

  private:
    template <class Visit>
    bool WalkSegment(const SampleColumn& column, const RowSegment& segment, Visit& visit) const {
        SegmentLines lines{};
        MakeGroupLines(frame_, CornersOf(column, segment), segment, &column.tx, 1, &lines);
        const AxisLine& lineX = lines.x;
        const AxisLine& lineY = lines.y;
        if ((lineX.changes == 0 && lineX.firstCategory == in_.pguWidth) ||
            (lineY.changes == 0 && lineY.firstCategory == in_.pguHeight)) {
            return true; // the whole segment lies outside the PGU
        }
        const std::uint32_t first = segment.first;
        const std::uint32_t end = segment.end;
        if (lineX.changes + std::uint64_t{lineY.changes} >= end - first) {
            return SampleBySample(lineX, lineY, column.ix, first, end, visit);
        }
        const float* ty = rows_.ty.get();
        // The next boundary of each line past sample j, and the categories before it.
        std::uint32_t passedX = 0;
        std::uint32_t passedY = 0;
        std::uint32_t ox = lineX.firstCategory;
        std::uint32_t oy = lineY.firstCategory;
        std::uint32_t changeX = lineX.changes != 0 ? Boundary(lineX, ty, first, end, 1) : end;
        std::uint32_t changeY = lineY.changes != 0 ? Boundary(lineY, ty, first, end, 1) : end;
        std::uint32_t j = first;
        for (;;) {
            const std::uint32_t runEnd = std::min(changeX, changeY);
            if (runEnd > j && ox < in_.pguWidth && oy < in_.pguHeight &&
                !visit(std::size_t{oy} * in_.pguWidth + ox, column.ix, j, runEnd)) {
                return false;
            }
            if (runEnd == end) {
                return true;
            }
            j = runEnd;
            // A line may pass several boundaries at one sample (it jumps a category).
            while (changeX == j) {
                ox = lineX.CategoryAfter(++passedX);
                changeX =
                    passedX < lineX.changes ? Boundary(lineX, ty, first, end, passedX + 1u) : end;
            }
            while (changeY == j) {
                oy = lineY.CategoryAfter(++passedY);
                changeY =
                    passedY < lineY.changes ? Boundary(lineY, ty, first, end, passedY + 1u) : end;
            }
        }
    }

    // A segment crossing more pixels than it has samples: each sample's destination on its own,
    // samples with one destination taken together.
    template <class Visit>
    bool SampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t ix,
                        std::uint32_t first, std::uint32_t end, Visit& visit) const {
        const float* ty = rows_.ty.get();
        const auto destination = [&](std::uint32_t j) {
            const std::uint32_t ox = lineX.Category(lineX.At(ty[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(ty[j]));
            return ox < in_.pguWidth && oy < in_.pguHeight ? std::size_t{oy} * in_.pguWidth + ox
                                                           : kOutside;
        };
        std::size_t here = destination(first);
        std::uint32_t runStart = first;
        for (std::uint32_t j = first + 1u; j <= end; ++j) {
            const std::size_t next = j < end ? destination(j) : kOutside;
            if (j < end && next == here) {
                continue;
            }
            if (here != kOutside && !visit(here, ix, runStart, j)) {
                return false;
            }
            here = next;
            runStart = j;
        }
        return true;
    }

    CellCorners CornersOf(const SampleColumn& column, const RowSegment& segment) const {
        const auto point = [&](std::uint32_t r, std::uint32_t c) {
            const std::uint32_t index = 2u * (r * in_.gridColumns + c);
            return GridPoint{static_cast<float>(in_.grid[index]),
                             static_cast<float>(in_.grid[index + 1])};
        };
        return {point(segment.r0, column.c0), point(segment.r0, column.c1),
                point(segment.r1, column.c0), point(segment.r1, column.c1)};
    }

    static constexpr std::size_t kOutside = ~std::size_t{0};

    const WarpInputs& in_;
    const SampleRows& rows_;
    float pguWidthF_;
    LineFrame frame_;
};

// Splits samples first to end - 1 of a column into their input rows, taking at most `room` of
// them: take(iy, samples) for each input row with samples.
template <class Take>
void TakeByInputRow(const SampleRows& rows, std::uint32_t first, std::uint32_t end,
                    std::uint32_t room, Take& take) {
    std::uint32_t run = rows.sampleRuns[first].run;
    for (std::uint32_t sample = first; sample < end && room > 0; ++run) {
        const InputRowRun& inputRow = rows.inputRowRuns[run];
        const std::uint32_t rowEnd = std::min(inputRow.end, end);
        const std::uint32_t taken = std::min(rowEnd - sample, room);
        take(inputRow.iy, taken);
        room -= taken;
        sample = rowEnd;
    }
}

} // namespace qor
