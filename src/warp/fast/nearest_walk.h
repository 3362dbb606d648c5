#pragma once

#include "warp/fast/axis_line.h"
#include "warp/fast/group_lines.h"
#include "warp/fast/pixel_sums.h"
#include "warp/fast/sample_lattice.h"
#include "warp/warp_inputs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qor {

// Under "Nearest": what a pixel's first samples are read from and added to, as plain pointers
// that a fill loop keeps at hand.
struct FirstSamples {
    FiveTally* tallies;
    std::uint64_t* complete;
    const std::uint64_t* pixelOfRun; // the input column's
    const SampleRun* sampleRuns;
    const InputRowRun* runs;

    // The pixels of samples first to stop - 1, which read three input rows or more.
    std::uint64_t SumOverRuns(std::uint32_t first, std::uint32_t stop) const;

    // The samples the pixel holds.
    std::uint32_t Held(std::size_t pixel) const {
        return static_cast<std::uint32_t>(tallies[pixel] >> kFiveCountShift);
    }

    // Samples first to end - 1, read from the table of the input column, to the pixel as far
    // as it still takes them. Samples on one input row read the same pixel: a run's share is
    // one product (no packed channel passes 5 x 255).
    void Add(std::uint32_t first, std::uint32_t end, std::size_t pixel) const {
        const std::uint64_t before = tallies[pixel];
        const auto held = static_cast<std::uint32_t>(before >> kFiveCountShift);
        const std::uint32_t stop = std::min(end, first + (kNearestSampleLimit - held));
        if (stop <= first) {
            return;
        }
        const std::uint32_t taken = stop - first;
        std::uint32_t run = sampleRuns[first].run;
        const SampleRun last = sampleRuns[stop - 1u];
        const std::uint32_t lastRun = last.run;
        std::uint64_t total;
        if (lastRun - run <= 1u) [[likely]] {
            // Nearly always: on one input row, or on two, the last place + 1 of them on the
            // second (on one, the difference of the two pixels is 0). The packed sums are
            // exact modulo 2^64, whatever the sign of that difference.
            const std::uint64_t pixel0 = pixelOfRun[run];
            total =
                taken * pixel0 + (last.place + std::uint64_t{1}) * (pixelOfRun[lastRun] - pixel0);
        } else {
            total = SumOverRuns(first, stop);
        }
        tallies[pixel] = before + total + (std::uint64_t{taken} << kFiveCountShift);
        MarkComplete(complete, pixel, held + taken == kNearestSampleLimit);
    }
};

// What the X and Y lines of every segment share (each coordinate's scale, limit and outside
// category), in the lanes (X, Y, X, Y) that both lines are evaluated in, and the Y line's scale in
// every lane: made once, not per segment.
struct PairedCoordinates {
    lanes::Float4 scales;
    lanes::Float4 limits;
    lanes::Int4 outsides;
    lanes::Float4 rowScales;

    explicit PairedCoordinates(const LineFrame& frame)
        : scales(lanes::Floats(frame.x.scale, frame.y.scale, frame.x.scale, frame.y.scale)),
          limits(lanes::Floats(frame.x.limit, frame.y.limit, frame.x.limit, frame.y.limit)),
          outsides(lanes::Ints(frame.x.outside, frame.y.outside, frame.x.outside, frame.y.outside)),
          rowScales(frame.y.scales) {}
};

// Where a column's samples go under "Nearest": the input column's first samples, the pixel sums
// and the engine's column and row counts (W and H along its axes), with the samples' weights
// across the grid rows and what the lines of every segment share (`coordinates`, whose values
// every line passed to FollowNearestColumn holds).
struct NearestTarget {
    FirstSamples fill;
    const PixelSums* sums;
    const float* ty;
    std::uint32_t columnCount;
    std::uint32_t rowCount;
    const PairedCoordinates* coordinates;
};

// A column's samples through its `count` row segments (`lines` the X and Y lines of each, their
// columns made ready as they come), to the pixels that still take samples: segment by segment, in
// each one piece by piece of one destination column, in sample order. Segments whose samples have
// no position, or that lie wholly outside the PGU, are passed over.
void FollowNearestColumn(const NearestTarget& target, PixelSums& sums, const SegmentLines* lines,
                         const RowSegment* segments, std::uint32_t count);

} // namespace qor
