#pragma once

#include "warp/footprint/full_pixels.h"
#include "warp/footprint/line_cursor.h"
#include "warp/footprint/walk_frame.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace qor {

// One column of samples through one row segment, run by run: within a row segment a column's
// destination column and row are each monotone in v (the fast engine's lines through the cell), so
// a destination once left never comes back and the samples of one column reaching a PGU pixel are
// one run. A run ends at the next category boundary of either line.
class ColumnWalk {
  public:
    explicit ColumnWalk(const WalkFrame& frame) : frame_(frame) {}

    // Calls visit.Run(pguPixel, ix, first, end) for each run of samples of the segment [first,
    // end) that reaches a PGU pixel, in v, across the rows of the line that crosses more
    // categories; runs to pixels where visit.Passes(pguPixel) may be passed over, with the rows
    // after them up to the first where visit.FirstTaking(alongY, column, from, to, rising) finds a
    // pixel that takes samples. Stops at the first false.
    template <class Visit>
    bool Walk(const SegmentLines& lines, std::uint32_t ix, std::uint32_t first, std::uint32_t end,
              Visit& visit) const {
        if (frame_.Outside(lines)) {
            return true;
        }
        if (lines.x.changes + std::uint64_t{lines.y.changes} >= end - first) {
            return SampleBySample(lines.x, lines.y, ix, first, end, visit);
        }
        const bool majorY = lines.y.changes >= lines.x.changes;
        const WalkAxes axes = frame_.AxesOf(majorY);
        LineCursor column(majorY ? lines.x : lines.y, frame_.ty(), first, end);
        LineCursor row(majorY ? lines.y : lines.x, frame_.ty(), first, end);
        std::uint32_t j = first;
        for (;;) {
            // Runs that would add nothing are passed over: where the column lies outside the
            // PGU, and the rows of pixels that take no more samples.
            const std::uint32_t passTo =
                PassOver(row.Line(), axes, column, row.Category(), j, first, end, visit);
            if (passTo > j) {
                j = passTo;
                if (j == end) {
                    return true;
                }
                column.MoveTo(j);
                row.JumpTo(j);
                continue;
            }
            const std::uint32_t runEnd = std::min(column.Change(), row.Change());
            if (runEnd > j && column.Category() < axes.minorOutside &&
                row.Category() < axes.majorOutside &&
                !visit.Run(row.Category() * axes.majorStride + column.Category() * axes.minorStride,
                           ix, j, runEnd)) {
                return false;
            }
            if (runEnd == end) {
                return true;
            }
            j = runEnd;
            // A line may pass several boundaries at one sample (it jumps a category).
            column.MoveTo(j);
            row.MoveTo(j);
        }
    }

  private:
    // Where the walk from sample j (in row `row` of `column`) goes on when the runs from j add
    // nothing: the column's next change where the column lies outside the PGU, the start of the
    // first row whose pixel still takes samples (visit.FirstTaking) where the pixel at `row` takes
    // none (the column's next change where no row up to its last sample there does); j otherwise.
    template <class Visit>
    std::uint32_t PassOver(const AxisLine& major, const WalkAxes& axes, const LineCursor& column,
                           std::uint32_t row, std::uint32_t j, std::uint32_t first,
                           std::uint32_t end, Visit& visit) const {
        const std::uint32_t pieceEnd = column.Change();
        if (column.Category() >= axes.minorOutside) {
            return pieceEnd;
        }
        if (row >= axes.majorOutside ||
            !visit.Passes(row * axes.majorStride + column.Category() * axes.minorStride)) {
            return j;
        }
        const std::uint32_t lastRow = major.Category(major.At(frame_.ty()[pieceEnd - 1u]));
        // The line is monotone: its row at the piece's last sample is row or past it.
        assert(major.rising ? lastRow >= row : lastRow <= row);
        if (lastRow == row || (major.rising && row + 1u == axes.majorOutside)) {
            return pieceEnd; // no other row, or rising out of the PGU
        }
        const std::uint32_t y = visit.FirstTaking(
            axes.majorY, column.Category(), major.rising ? row + 1u : row - 1u,
            major.rising ? std::min(lastRow, axes.majorOutside - 1u) : lastRow, major.rising);
        return y == FullPixels::kNone ? pieceEnd : frame_.StartOfRow(major, first, end, y);
    }

    // A segment crossing more pixels than it has samples: each sample's destination on its own,
    // samples with one destination taken together.
    template <class Visit>
    bool SampleBySample(const AxisLine& lineX, const AxisLine& lineY, std::uint32_t ix,
                        std::uint32_t first, std::uint32_t end, Visit& visit) const {
        const WarpInputs& in = frame_.in;
        const auto destination = [&](std::uint32_t j) {
            const std::uint32_t ox = lineX.Category(lineX.At(frame_.ty()[j]));
            const std::uint32_t oy = lineY.Category(lineY.At(frame_.ty()[j]));
            return ox < in.pguWidth && oy < in.pguHeight ? std::size_t{oy} * in.pguWidth + ox
                                                         : kOutside;
        };
        std::size_t here = destination(first);
        std::uint32_t runStart = first;
        for (std::uint32_t j = first + 1u; j <= end; ++j) {
            const std::size_t next = j < end ? destination(j) : kOutside;
            if (j < end && next == here) {
                continue;
            }
            if (here != kOutside && !visit.Run(here, ix, runStart, j)) {
                return false;
            }
            here = next;
            runStart = j;
        }
        return true;
    }

    static constexpr std::size_t kOutside = ~std::size_t{0};

    const WalkFrame& frame_;
};

} // namespace qor
