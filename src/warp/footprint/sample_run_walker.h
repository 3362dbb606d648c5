#pragma once

#include "warp/exact_rounding.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace qor {

// The rounded destination of a sample, before the test against the PGU.
struct Destination {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const Destination&) const = default;
};
constexpr Destination kNoDestination{-1, -1};

// A column's position within one row segment as a function of ty: the grid cell's top edge at the
// column's tx and the step from there to the bottom edge.
struct CellLine {
    float topX;
    float topY;
    float spanX;
    float spanY;
};

// Every column of samples through every row segment, in the warp's order (u, then v), found run by
// run: within a row segment ty grows with v and every step from it to a destination is a rounded
// operation, monotone, so each coordinate of the destination moves one way only, a destination
// once left never comes back and the samples of one column reaching a PGU pixel are one run.
class SampleRunWalker {
  public:
    SampleRunWalker(const WarpInputs& inputs, const SampleRows& rows)
        : in_(inputs), rows_(rows), pguWidthF_(static_cast<float>(inputs.pguWidth)),
          scaleX_(ScaleOf(inputs.pguWidth)), scaleY_(ScaleOf(inputs.pguHeight)) {}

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
        const CellLine line = MakeCellLine(column, segment);
        std::uint32_t first = segment.first;
        Destination here = At(line, first);
        std::uint32_t guess = 1;
        while (first < segment.end) {
            Destination next = kNoDestination;
            const std::uint32_t end = RunEnd(line, first, here, guess, segment.end, next);
            if (Inside(here)) {
                const std::size_t pixel = static_cast<std::size_t>(here.y) * in_.pguWidth +
                                          static_cast<std::size_t>(here.x);
                if (!visit(pixel, column.ix, first, end)) {
                    return false;
                }
            }
            guess = end - first;
            first = end;
            here = next;
        }
        return true;
    }

    CellLine MakeCellLine(const SampleColumn& column, const RowSegment& segment) const {
        const auto point = [&](std::uint32_t r, std::uint32_t c, std::uint32_t axis) {
            return static_cast<float>(in_.grid[2u * (r * in_.gridColumns + c) + axis]);
        };
        const auto along = [&](std::uint32_t r, std::uint32_t axis) {
            return (point(r, column.c1, axis) - point(r, column.c0, axis)) * column.tx +
                   point(r, column.c0, axis);
        };
        CellLine line{};
        line.topX = along(segment.r0, 0);
        line.topY = along(segment.r0, 1);
        line.spanX = along(segment.r1, 0) - line.topX;
        line.spanY = along(segment.r1, 1) - line.topY;
        return line;
    }

    Destination At(const CellLine& line, std::uint32_t j) const {
        const float ty = rows_.ty[j];
        const float scaledX = (line.spanX * ty + line.topX) * scaleX_;
        const float scaledY = (line.spanY * ty + line.topY) * scaleY_;
        // Finite: the walk passes over columns and row segments whose weight is not a number.
        assert(scaledX == scaledX && scaledY == scaledY);
        return {RoundHalfAwayFromZero(scaledX), RoundHalfAwayFromZero(scaledY)};
    }

    // Inside the PGU; a position past W - 0.5 (H - 0.5) rounds to W (H) or beyond.
    bool Inside(const Destination& d) const {
        return d.x >= 0 && d.y >= 0 && d.x < in_.pguWidth && d.y < in_.pguHeight;
    }

    // The first sample after `first` whose destination differs from `here` (or `limit`), with its
    // destination in `next`. The runs of one column through one cell keep nearly one length: the
    // sample after the last run's length and its neighbours are probed first, then doubling steps
    // from there and halving ones.
    std::uint32_t RunEnd(const CellLine& line, std::uint32_t first, const Destination& here,
                         std::uint32_t guess, std::uint32_t limit, Destination& next) const {
        std::uint32_t same = first;  // reaches `here`
        std::uint32_t other = limit; // does not, or the end of the row segment
        const auto differs = [&](std::uint32_t j) {
            const Destination probe = At(line, j);
            if (probe != here) {
                other = j;
                next = probe;
                return true;
            }
            same = j;
            return false;
        };
        const std::uint32_t guessed = first + guess;
        if (guessed < limit && !differs(guessed) && guessed + 1u < limit &&
            !differs(guessed + 1u)) {
            for (std::uint32_t step = guess; same + step < limit && !differs(same + step);
                 step *= 2u) {
            }
        }
        for (int probe = 0; probe < 2 && other - same > 1u && differs(other - 1u); ++probe) {
        }
        while (other - same > 1u) {
            differs(same + (other - same) / 2u);
        }
        return other;
    }

    const WarpInputs& in_;
    const SampleRows& rows_;
    float pguWidthF_;
    float scaleX_;
    float scaleY_;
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
